#pragma once

// A binding unit's names and functions tables expanded from one list of rows, so that name i and
// function i cannot drift apart. A row is one of
//   C(Class, member)       a member served by <Class>_CUSTOM_<member> (methods, INTERNAL_CALL_ and
//                          INTERNAL_get_/INTERNAL_set_ members alike)
//   G(Class, prop, Prop)   get_<prop>, served by <Class>_Get_Custom_Prop<Prop>
//   S(Class, prop, Prop)   set_<prop>, served by <Class>_Set_Custom_Prop<Prop>
//   P(Class, prop, Prop)   both
//   V(Class, prop)         INTERNAL_get_<prop> and INTERNAL_set_<prop>
// and a unit writes its list as #define LIST(C, G, S, P, V) ..., then
//   const char* const names[] = {ORVEX_BINDING_NAMES(LIST) nullptr};
//   const void* const funcs[] = {ORVEX_BINDING_FUNCS(LIST) nullptr};

#define ORVEX_BINDING_NAME_C(Class, member) "OrvexEngine." #Class "::" #member,
#define ORVEX_BINDING_NAME_G(Class, prop, Prop) "OrvexEngine." #Class "::get_" #prop,
#define ORVEX_BINDING_NAME_S(Class, prop, Prop) "OrvexEngine." #Class "::set_" #prop,
#define ORVEX_BINDING_NAME_P(Class, prop, Prop)                                                              \
    ORVEX_BINDING_NAME_G(Class, prop, Prop) ORVEX_BINDING_NAME_S(Class, prop, Prop)
#define ORVEX_BINDING_NAME_V(Class, prop)                                                                    \
    ORVEX_BINDING_NAME_C(Class, INTERNAL_get_##prop) ORVEX_BINDING_NAME_C(Class, INTERNAL_set_##prop)

#define ORVEX_BINDING_FUNC_C(Class, member) (const void*)&Class##_CUSTOM_##member,
#define ORVEX_BINDING_FUNC_G(Class, prop, Prop) (const void*)&Class##_Get_Custom_Prop##Prop,
#define ORVEX_BINDING_FUNC_S(Class, prop, Prop) (const void*)&Class##_Set_Custom_Prop##Prop,
#define ORVEX_BINDING_FUNC_P(Class, prop, Prop)                                                              \
    ORVEX_BINDING_FUNC_G(Class, prop, Prop) ORVEX_BINDING_FUNC_S(Class, prop, Prop)
#define ORVEX_BINDING_FUNC_V(Class, prop)                                                                    \
    ORVEX_BINDING_FUNC_C(Class, INTERNAL_get_##prop) ORVEX_BINDING_FUNC_C(Class, INTERNAL_set_##prop)

#define ORVEX_BINDING_NAMES(List)                                                                            \
    List(ORVEX_BINDING_NAME_C, ORVEX_BINDING_NAME_G, ORVEX_BINDING_NAME_S, ORVEX_BINDING_NAME_P,             \
         ORVEX_BINDING_NAME_V)
#define ORVEX_BINDING_FUNCS(List)                                                                            \
    List(ORVEX_BINDING_FUNC_C, ORVEX_BINDING_FUNC_G, ORVEX_BINDING_FUNC_S, ORVEX_BINDING_FUNC_P,             \
         ORVEX_BINDING_FUNC_V)
