/*
 * Polls the advertising service on each update and mirrors its state onto UI elements. The
 * snapshot becomes four on/off states, and showIf sends a trigger or activation only when one
 * differs from its copy in last_. The countdown and ring follow a rewarded video, and the close
 * button is placed anew each time.
 */
#include "ads/ad_overlay.h"

#include <cmath>
#include <string>

#include "platform/ads/ads.h"
#include "platform/anim/animator.h"

namespace sky {

namespace {
RegisterComponent<AdOverlay> reg;

// The new state is recorded even when ref is empty, so an element bound later waits for the next
// change.
void showIf(const ObjRef& ref, bool now, bool& was) {
    if (now == was) return;
    was = now;
    GameObject* o = ref.get();
    if (!o) return;
    if (Animator* a = o->getComponent<Animator>()) {
        a->setTrigger(now ? "appear" : "disappear");
    } else {
        o->setActive(now);
    }
}
}  // namespace

void AdOverlay::define(Kind<AdOverlay>& f) {
    f.field("interstitial", &AdOverlay::interstitial)
        .field("video", &AdOverlay::video)
        .field("videoSeconds", &AdOverlay::videoSeconds)
        .field("videoRing", &AdOverlay::videoRing)
        .field("closeButton", &AdOverlay::closeButton)
        .field("banner", &AdOverlay::banner);
}

void AdOverlay::update() {
    ads::Ads& service = ads::Ads::of(engine());
    ads::Shown s = service.shown();
    bool full = s.any && s.kind != ads::AdKind::Banner;
    bool video = full && s.kind == ads::AdKind::Rewarded;
    showIf(interstitial, full && !video, last_.interstitial);
    showIf(this->video, video, last_.video);
    showIf(closeButton, full && s.closeButton, last_.close);
    // The banner steps aside while a full-screen ad covers it.
    showIf(banner, service.bannerVisible() && !full, last_.banner);
    if (video) {
        int secs = int(std::ceil(s.secondsLeft));
        // With 4.2 seconds left this gives 5, and the text is rewritten only when that whole
        // number changes.
        if (secs != lastSeconds_) {
            lastSeconds_ = secs;
            if (UiText* t = videoSeconds.get()) t->setText(std::to_string(secs));
        }
        float length = service.service().settings().videoSeconds;
        if (UiImage* r = videoRing.get()) r->setFill(length > 0 ? float(s.secondsLeft) / length : 0.f);
    } else {
        // No countdown value equals -1, so the next video writes its first number even if it
        // matches the last one shown.
        lastSeconds_ = -1;
    }
    placeCloseButton();
}

void AdOverlay::placeCloseButton() {
    GameObject* o = closeButton.get();
    UiRect* r = o ? o->getComponent<UiRect>() : nullptr;
    if (!r) return;
    // The service's place is a share of the screen on each axis; the UI's boxes
    // keep their shape, so the place is carried over through screen pixels.
    ScreenSize scr = engine().screen();
    float ui = UiLayer::screenScale(scr);
    if (ui <= 0) return;
    ScreenScale k = referenceScale(scr);
    r->anchor = UiAnchor{0};  // bottom-left
    r->pivotX = r->pivotY = 0;
    r->x = ads::Ads::kCloseX * k.x / ui;
    r->y = ads::Ads::kCloseY * k.y / ui;
    // Axes scale separately: with k of 2 by 1.5 and ui 1.5, a size of 90 becomes 120 by 90.
    r->width = ads::Ads::kCloseSize * k.x / ui;
    r->height = ads::Ads::kCloseSize * k.y / ui;
}

}  // namespace sky
