#pragma once

struct NibLoader;

// The interface files "ScreenSelector.nib" and "KeyConfig.nib" as plain windows on the
// application's X display, drawn with core X requests: tables, check boxes, a radio matrix,
// push buttons and a label, connected to the owner's outlets by name. Loading fails without
// the application's display or with an owner lacking an outlet.
const NibLoader& XNibLoader();
