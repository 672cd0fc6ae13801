#pragma once
// What the advertising service shows, drawn as UI over everything: the
// interstitial card, the rewarded video with its seconds running down, the
// close button once it may be pressed, and the banner at the bottom of the menu.
// The looks are scene data; this binds the service's state to them. Each shown
// element answers "appear" and "disappear" through its animation controller when
// it has one, and is switched on and off otherwise.
//
// The close button is not a UI button: while a full-screen ad is up, touches
// reach only the ad, which takes the close press itself at its own place. The
// element is laid on exactly that place on every window.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_text.h"

namespace sky {

class AdOverlay : public ComponentOf<AdOverlay> {
public:
    static constexpr const char* kKind = "AdOverlay";
    static void define(Kind<AdOverlay>& f);

    ObjRef interstitial;
    ObjRef video;
    Ref<UiText> videoSeconds;  // whole seconds left, rounded up
    Ref<UiImage> videoRing;    // fill: the share of the video still to run
    ObjRef closeButton;
    ObjRef banner;

    void update() override;

private:
    struct Shown {
        bool interstitial = false, video = false, close = false, banner = false;
    };
    void placeCloseButton();
    Shown last_;
    int lastSeconds_ = -1;
};

}  // namespace sky
