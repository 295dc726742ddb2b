#pragma once

#include <QFlags>

/// How a change of activation is carried out.
enum class ActivationOption {
    None = 0x0,
    /// A single object's change is followed by the retrieval (for documents
    /// also the code frequencies); an operation over many objects reruns
    /// once at its end regardless.
    Rerun = 0x1,
    /// A code's subcodes follow it, while the option to activate with
    /// subcodes is on.
    WithSubcodes = 0x2,
    /// Each object is switched on when its colour is in the colour filter
    /// of its topic, off otherwise; a code's subcodes follow as with
    /// WithSubcodes.
    ByColor = 0x4,
};
Q_DECLARE_FLAGS(ActivationOptions, ActivationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(ActivationOptions)

/// What clearing every activation covers, and whether it is announced.
enum class DeactivationOption {
    Documents = 0x1,
    Codes = 0x2,
    /// The cleared objects, the set members and the retrieval result are
    /// announced and the frequencies recounted.
    Notify = 0x4,
};
Q_DECLARE_FLAGS(DeactivationOptions, DeactivationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(DeactivationOptions)
