#pragma once
#include <utility>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {

// Wraps a callback that reaches into `owner` (a button listener, a tween's completion, an ad
// handler) so that once the owner is destroyed the call quietly does nothing:
//   button->AddListener(OwnedBy(this, [this] { OnClose(); }));
// For callbacks that return nothing.
template <class F>
auto OwnedBy(Behaviour* owner, F callback) {
    return [ref = Ref<Behaviour>(owner), callback = std::move(callback)](auto&&... args) mutable {
        if (ref) callback(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace platform
