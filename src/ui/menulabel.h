// A label that acts as a button: the main menu's entries, the client
// dialog's OK and Cancel, the about box's link. Its caption may carry an
// access key ("&OK"; "&&" shows one ampersand), reached with Alt and the key.
#pragma once

#include <QLabel>

class QShortcut;

namespace quillet {

class MenuLabel : public QLabel {
    Q_OBJECT
public:
    explicit MenuLabel(const QString& caption, QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    const QString& caption() const { return captionText; }

    // Emits clicked(), as a click or the access key would.
    void click();

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void render();

    bool hovered = false;
    bool focused = false;

    QString captionText;
    QShortcut* accessKey = nullptr;
};

} // namespace quillet
