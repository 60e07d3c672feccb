/*
 * A label that acts as a menu entry, with an access key taken from the ampersand in its caption.
 * Setting the caption replaces the Alt shortcut and redraws the text as HTML. Mouse, Return,
 * Enter, Space and the shortcut all end in the same click method, which emits the signal. Hover
 * and focus are kept as two separate flags, so the underline stays until both are gone.
 */
#include "ui/menulabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>

namespace quillet {

namespace {

// The index of the access-key character in caption, or -1.
qsizetype accessKeyIndex(const QString& caption) {
    // In "E&xit" the ampersand is at 1, so the key is at 2, the "x". A doubled ampersand is
    // skipped as a pair, and one at the very end marks no key.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (caption[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return -1;
}

} // namespace

MenuLabel::MenuLabel(const QString& caption, QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setTextFormat(Qt::RichText);
    setCaption(caption);
}

void MenuLabel::setCaption(const QString& caption) {
    captionText = caption;
    // The old shortcut has to go first, or the former key would still trigger the entry.
    delete accessKey;
    accessKey = nullptr;
    const qsizetype key = accessKeyIndex(caption);
    if (key >= 0) {
        accessKey = new QShortcut(QKeySequence(QStringLiteral("Alt+") + caption.mid(key, 1)), this);
        accessKey->setContext(Qt::WindowShortcut);
        connect(accessKey, &QShortcut::activated, this, &MenuLabel::click);
    }
    render();
}

// A keyboard user sees the entry that Tab reached marked as the mouse marks it.
void MenuLabel::render() {
    QString html;
    const qsizetype key = accessKeyIndex(captionText);
    for (qsizetype i = 0; i < captionText.size(); ++i) {
        // Steps over the marking ampersand, so "&&" shows one and i lands on the key's own index.
        if (captionText[i] == QLatin1Char('&') && i + 1 < captionText.size()) {
            ++i;
        }
        // The label shows rich text, so characters such as "<" must be escaped.
        const QString character = QString(captionText[i]).toHtmlEscaped();
        html += (i == key) ? QStringLiteral("<u>") + character + QStringLiteral("</u>") : character;
    }
    setText(hovered || focused ? QStringLiteral("<span style=\"text-decoration: underline\">") + html +
                                     QStringLiteral("</span>")
                               : html);
}

void MenuLabel::click() {
    // A disabled or hidden entry emits nothing, whichever way it was triggered.
    if (isEnabled() && isVisible()) {
        Q_EMIT clicked();
    }
}

void MenuLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the label does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        click();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void MenuLabel::enterEvent(QEnterEvent* event) {
    hovered = true;
    render();
    QLabel::enterEvent(event);
}

void MenuLabel::leaveEvent(QEvent* event) {
    hovered = false;
    render();
    QLabel::leaveEvent(event);
}

void MenuLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void MenuLabel::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    focused = true;
    render();
}

void MenuLabel::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    focused = false;
    render();
}

} // namespace quillet
