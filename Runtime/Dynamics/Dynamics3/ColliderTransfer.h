/*
 * Writes out the seven VirtualRedirectTransfer bodies that ORVEX_DECLARE_PHYSICS_TRANSFER declares
 * in a class, so that one macro line in the class's source file defines the whole set.
 */
#pragma once

// The transfer redirects of a collider class, in its source file.
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

// TransferType may carry a template argument, as in StreamedBinaryRead<true>, but a type with a
// comma between its template arguments would be split into two macro arguments.
#define ORVEX_PHYSICS_REDIRECT_ONE(ClassName, TransferType)                                                  \
    void ClassName::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
// The list must match the declaring macro type for type. An override missing here is declared but
// undefined and fails at link time; one added here alone is no member of the class and fails to
// compile.
#define ORVEX_IMPLEMENT_PHYSICS_TRANSFER(ClassName)                                                          \
    ORVEX_PHYSICS_REDIRECT_ONE(ClassName, StreamedBinaryWrite<false>)                                        \
    ORVEX_PHYSICS_REDIRECT_ONE(ClassName, StreamedBinaryRead<false>)                                         \
    ORVEX_PHYSICS_REDIRECT_ONE(ClassName, RemapPPtrTransfer)                                                 \
    ORVEX_PHYSICS_REDIRECT_ONE(ClassName, StreamedBinaryRead<true>)                                          \
    ORVEX_PHYSICS_REDIRECT_ONE(ClassName, SafeBinaryRead)                                                    \
    ORVEX_PHYSICS_REDIRECT_ONE(ClassName, ProxyTransfer)                                                     \
    ORVEX_PHYSICS_REDIRECT_ONE(ClassName, StreamedBinaryWrite<true>)
