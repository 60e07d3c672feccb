/*
 * Computes the session window's rectangles in twips from a test's option lengths and answer kinds,
 * then turns such rectangles into pixel geometry. LayoutSession picks the starting sizes, and the
 * fit methods raise them when the real text needs more room, recomputing the answer area each
 * time. TwipsPlacement keeps every control's unscaled rectangle and derives the geometry from it
 * afresh, so rounding does not build up over repeated resizes.
 */
#include "session/sessionlayout.h"

#include "document/testdocument.h"
#include "ui/twips.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

// Each height must hold its frame's OK button: the short one ends at 960 + 375 = 1335, the long
// one at 2640 + 375 = 3015.
constexpr double ShortFrameHeight = 1575;
constexpr double LongFrameHeight = 3135;
// Below the lowest frame, before the button row.
constexpr double FrameMargin = 105;
// Between two answer buttons.
constexpr double OptionGap = 30;

} // namespace

QRectF SessionLayout::frame(int index, int shownOptions) const {
    switch (index) {
    case 0:
        // With four options of 500 the frame is 2270 high, while the fourth button ends at 3 * 497
        // + 240 + 467 = 2198, inside it.
        return {FrameLeft, FrameTop, FrameWidth, double(shownOptions) * optionButtonHeight + 270};
    case 1:
        return {FrameLeft, FrameTop, FrameWidth, ShortFrameHeight + shortAnswerBoxGrowth()};
    default:
        return {FrameLeft, FrameTop, FrameWidth, LongFrameHeight};
    }
}

QRectF SessionLayout::commandButton(CommandButton button) const {
    const double top = answerAreaHeight;
    switch (button) {
    case CommandButton::Back:
        return {120, top, 975, ButtonHeight};
    case CommandButton::Forward:
        return {1200, top, 975, ButtonHeight};
    case CommandButton::Begin:
        return {120, top, 2055, ButtonHeight};
    case CommandButton::AutoReport:
        return {2520, top, 1455, ButtonHeight};
    case CommandButton::Report:
        return {4200, top, 1335, ButtonHeight};
    case CommandButton::Export:
        return {5760, top, 1215, ButtonHeight};
    case CommandButton::Quit:
        break;
    }
    return {7440, top, 975, ButtonHeight};
}

QRectF SessionLayout::option(int i) const {
    const double left = std::floor((FrameWidth - OptionWidth) / 2);
    // Designed OptionButtonHeight high at a pitch of OptionButtonHeight - 3,
    // the buttons overlapped by 3 twips, a pixel once rounded: they end a
    // little above the next one instead.
    return {left, double(i - 1) * (optionButtonHeight - 3) + 240, OptionWidth,
            double(optionButtonHeight - 3 - OptionGap)};
}

QRectF SessionLayout::answerBox(int index) const {
    return index == 0 ? QRectF(120, 360, 8175, shortAnswerBoxHeight) : QRectF(120, 240, 8175, 2235);
}

QRectF SessionLayout::okButton(int index) const {
    return index == 0 ? QRectF(3840, 960 + shortAnswerBoxGrowth(), 975, ButtonHeight)
                      : QRectF(3720, 2640, 975, ButtonHeight);
}

SessionLayout LayoutSession(const TestDocument& doc) {
    SessionLayout layout;
    const int L = doc.MaxAnswerLength;
    if (L < 40) {
        layout.fontPointSize = 12;
        layout.optionButtonHeight = 500;
    } else if (L < 80) {
        layout.fontPointSize = 10;
        layout.optionButtonHeight = 500;
    } else if (L < 180) {
        layout.fontPointSize = 8;
        layout.optionButtonHeight = 600;
    } else {
        layout.fontPointSize = 8;
        // The length takes over from the minimum of 675 only above 307: a length of 400 gives 880.
        layout.optionButtonHeight = std::max(675, int(std::lround(L / 100.0 * 220.0)));
    }
    layout.maxAnswerCount = std::clamp<int>(doc.MaxAnswerCount, 0, OptionCapacity);
    layout.hasLongAnswer = doc.LongAnswerDeclared || doc.HasLongAnswer;
    layout.hasShortAnswer = doc.HasShortAnswer;
    // Must come last, since it reads the button height, option count and answer kinds set above.
    layout.computeAnswerAreaHeight();
    return layout;
}

void SessionLayout::computeAnswerAreaHeight() {
    // Five options of 500 give 5 * 497 + 1975 = 4460, which is 90 below the end of their frame at
    // 4370. A test that also has a long answer is raised to 4840.
    answerAreaHeight = maxAnswerCount == 0 ? 4000 : (optionButtonHeight - 3) * maxAnswerCount + 1975;
    const double longFrameBottom = FrameTop + LongFrameHeight + FrameMargin; // 4840
    if (answerAreaHeight < longFrameBottom && hasLongAnswer) {
        answerAreaHeight = int(longFrameBottom);
    }
    // A short answer's OK button lies 1335 twips below the frame's top: with
    // one or two answer buttons the area would end above it.
    const double shortFrameBottom = FrameTop + ShortFrameHeight + shortAnswerBoxGrowth() + FrameMargin;
    if (answerAreaHeight < shortFrameBottom && hasShortAnswer) {
        answerAreaHeight = int(shortFrameBottom);
    }
}

// The height only grows here. A box of 600 adds 165, which also lowers the OK button from 960 to
// 1125 and lengthens frame 1 through shortAnswerBoxGrowth().
void SessionLayout::fitShortAnswerText(double boxHeight) {
    const double needed = std::ceil(boxHeight);
    if (needed > shortAnswerBoxHeight) {
        shortAnswerBoxHeight = needed;
        computeAnswerAreaHeight();
    }
}

void SessionLayout::fitOptionText(double captionHeight) {
    // Adds back what option() takes off the pitch, so the button ends up as high as the caption:
    // 620.2 becomes 621 + 33 = 654, and option() returns 654 - 33 = 621.
    const double needed = std::ceil(captionHeight) + 3 + OptionGap;
    if (needed > optionButtonHeight) {
        optionButtonHeight = int(needed);
        computeAnswerAreaHeight();
    }
}

void TwipsPlacement::place(QWidget* control, const QRectF& twips) {
    design[control] = twips;
    apply(control);
}

void TwipsPlacement::setTop(QWidget* control, double top) {
    // A control not placed before yields an empty rectangle here, so place() has to come first;
    // setHeight() has the same need.
    QRectF r = design.value(control);
    r.moveTop(top);
    place(control, r);
}

void TwipsPlacement::setHeight(QWidget* control, double height) {
    QRectF r = design.value(control);
    r.setHeight(height);
    place(control, r);
}

void TwipsPlacement::scaleBy(double x, double y) {
    sx *= x;
    sy *= y;
    applyAll();
}

int TwipsPlacement::horizontal(double twips) const {
    return TwipsToPixels(twips * sx);
}

int TwipsPlacement::vertical(double twips) const {
    return TwipsToPixels(twips * sy);
}

void TwipsPlacement::narrow(QWidget* container, double factor) {
    factor = std::clamp(factor, 0.0, 1.0);
    if (narrowed.value(container, 1.0) == factor) {
        return;
    }
    // A factor of 1 is stored as no entry, which keeps the map empty in the usual case and lets
    // horizontalFactor() return at once.
    if (factor == 1.0) {
        narrowed.remove(container);
    } else {
        narrowed[container] = factor;
    }
    applyAll();
}

int TwipsPlacement::horizontalIn(QWidget* container, double twips) const {
    return TwipsToPixels(twips * sx * narrowed.value(container, 1.0));
}

double TwipsPlacement::horizontalFactor(const QWidget* control) const {
    if (narrowed.isEmpty()) {
        return 1.0;
    }
    for (auto it = narrowed.cbegin(); it != narrowed.cend(); ++it) {
        // A widget is not its own ancestor, so the container itself keeps its full width. The
        // first match wins; factors of nested containers are not multiplied.
        if (it.key()->isAncestorOf(control)) {
            return it.value();
        }
    }
    return 1.0;
}

void TwipsPlacement::anchorToBottom(QWidget* control, double designHeight) {
    bottomAnchored[control] = designHeight;
    apply(control);
}

void TwipsPlacement::applyAll() {
    for (auto it = design.cbegin(); it != design.cend(); ++it) {
        apply(it.key());
    }
}

void TwipsPlacement::apply(QWidget* control) const {
    const QRectF r = design.value(control);
    const double factor = horizontalFactor(control);
    // Both edges are rounded from the design instead of rounding a width, so controls that share
    // an edge in twips also meet in pixels.
    const int left = TwipsToPixels(r.left() * sx * factor);
    const int right = TwipsToPixels((r.left() + r.width()) * sx * factor);
    int top = vertical(r.top());
    int bottom = vertical(r.top() + r.height());
    // The parent's current height is read here, so the control must be applied again after the
    // parent changes height.
    if (bottomAnchored.contains(control) && control->parentWidget()) {
        // Up from the parent's bottom edge when the parent is lower than the
        // design; rounding alone (a pixel or two) moves nothing.
        const int fromBottom =
            control->parentWidget()->height() - vertical(bottomAnchored[control] - r.top());
        // For a button designed at pixel 322 with 33 pixels from its top to the design's bottom, a
        // parent 300 high gives 267: both edges move up by 55 and the height stays. A taller
        // parent moves nothing.
        if (fromBottom < top - 2) {
            bottom -= top - fromBottom;
            top = fromBottom;
        }
    }
    // Keeps at least one pixel each way, however small the scale.
    control->setGeometry(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

} // namespace quillet
