#pragma once

#include "store/WindowSide.h"

namespace quorvale {

enum class BoxIcon {
    Critical, // the stop sign
    Warning,
};

enum class BoxButtons {
    Ok,
    OkCancel,
};

// How each kind of box looks, in both windows. OK is always the default button, and a box with a
// Cancel button answers Cancel when it is closed.
struct BoxLook {
    BoxIcon icon;
    BoxButtons buttons;
};

constexpr BoxLook LookOf(BoxKind kind) {
    switch (kind) {
    case BoxKind::Question:
        return {BoxIcon::Critical, BoxButtons::OkCancel};
    case BoxKind::Report:
        return {BoxIcon::Warning, BoxButtons::Ok};
    case BoxKind::Failure:
        break;
    }
    return {BoxIcon::Critical, BoxButtons::Ok};
}

} // namespace quorvale
