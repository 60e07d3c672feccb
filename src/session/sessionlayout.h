// The session window's layout in twips, as designed, and the placement that
// turns it into pixels at the window's current scale.
//
// The window's inner area is 8625 twips wide and AnswerAreaHeight + 495 high:
// the caption line, the question text and the three answer frames (which
// overlap at one place) above AnswerAreaHeight, then the row of command
// buttons (375 high) and a margin of 120 below it. The answer area is at
// least as high as every answer frame the test uses, so that no frame or
// its OK button reaches into the button row.
#pragma once

#include <QList>
#include <QMap>
#include <QRectF>

class QWidget;

namespace quillet {

class TestDocument;

enum class CommandButton { Back, Forward, Begin, AutoReport, Report, Export, Quit };
inline constexpr CommandButton CommandButtons[] = {
    CommandButton::Back,   CommandButton::Forward, CommandButton::Begin, CommandButton::AutoReport,
    CommandButton::Report, CommandButton::Export,  CommandButton::Quit};

struct SessionLayout {
    static constexpr double InnerWidth = 8625;
    static constexpr double FrameLeft = 120;
    static constexpr double FrameTop = 1600;
    static constexpr double FrameWidth = 8415;
    static constexpr double OptionWidth = 8350;
    static constexpr double ButtonHeight = 375;
    // The button row and the margin below it.
    static constexpr double BelowAnswerArea = ButtonHeight + 120;
    // The question text while a question shows; information screens use
    // AnswerAreaHeight - 340.
    static constexpr double QuestionTextHeight = 1335;

    int fontPointSize = 12;
    int optionButtonHeight = 500;
    int answerAreaHeight = 4000;
    int maxAnswerCount = 0;
    bool hasShortAnswer = false;
    bool hasLongAnswer = false;
    // The short answer's box, as designed or as high as a larger text needs.
    double shortAnswerBoxHeight = 435;

private:
    void computeAnswerAreaHeight();
    double shortAnswerBoxGrowth() const { return shortAnswerBoxHeight - 435; }
    friend SessionLayout LayoutSession(const TestDocument& doc);

public:
    double innerHeight() const { return answerAreaHeight + BelowAnswerArea; }

    // Makes the answer buttons high enough for a caption of this height
    // (twips, wrapped at the button's width, with the button's margins) when
    // the height taken from the option length is not; the answer area grows
    // with them.
    void fitOptionText(double captionHeight);
    // Makes the short answer's box as high as the box needs at its text size
    // (twips) when the designed height is not; its OK button and frame move
    // down with it.
    void fitShortAnswerText(double boxHeight);
    double informationTextHeight() const { return answerAreaHeight - 340; }

    // In the window's inner area. The caption line ends where the question
    // text begins (designed 30 high from 30, it reached 35 twips into it).
    QRectF caption() const { return {120, 0, 8415, 250}; }
    // The number keys' hint, on the caption line's right, and the caption
    // line beside it.
    QRectF keyHint() const { return {2520, 0, 6015, 250}; }
    QRectF captionBesideKeyHint() const { return {120, 0, 2340, 250}; }
    QRectF questionText(double height) const { return {120, 250, 8415, height}; }
    // Frame 0 (multiple choice) as high as `shownOptions` answer buttons
    // need; frames 1 (short) and 2 (long answer) have fixed heights.
    QRectF frame(int index, int shownOptions = 0) const;
    QRectF commandButton(CommandButton button) const;
    // Inside their frames.
    QRectF option(int i) const;
    QRectF answerBox(int index) const;
    QRectF okButton(int index) const;
};

// The layout for a test, from its longest option text (font size and answer
// button height), its most options and its answer kinds.
SessionLayout LayoutSession(const TestDocument& doc);

// The margins an answer button keeps around its caption, in pixels.
inline constexpr int AnswerCaptionMarginX = 8;
inline constexpr int AnswerCaptionMarginY = 4;

// Places controls at rectangles given in twips of the unscaled design, at
// the window's current scale (Form_Resize scales every control alike).
class TwipsPlacement {
public:
    void place(QWidget* control, const QRectF& twips);
    void setTop(QWidget* control, double top);
    void setHeight(QWidget* control, double height);
    QRectF designOf(QWidget* control) const { return design.value(control); }

    // Multiplies the scale and places every control again.
    void scaleBy(double x, double y);
    double scaleX() const { return sx; }
    double scaleY() const { return sy; }
    // Pixels for a horizontal or vertical length in design twips.
    int horizontal(double twips) const;
    int vertical(double twips) const;

    // The controls inside `container` (at any depth) are placed narrower
    // than the others by `factor` (at most 1): the answer canvas beside the
    // scroll bar of an answer area that scrolls. Places them again.
    void narrow(QWidget* container, double factor);
    // Pixels for a horizontal length inside `container`.
    int horizontalIn(QWidget* container, double twips) const;

    // Controls whose top is taken from the bottom edge of their parent when
    // the parent is lower than the design (the button row under an answer
    // area that scrolls): top = parent height - (designHeight - top).
    void anchorToBottom(QWidget* control, double designHeight);
    void applyAll();

private:
    void apply(QWidget* control) const;
    double horizontalFactor(const QWidget* control) const;

    QMap<QWidget*, QRectF> design;
    QMap<QWidget*, double> bottomAnchored;
    QMap<QWidget*, double> narrowed;
    double sx = 1.0;
    double sy = 1.0;
};

} // namespace quillet
