/*
 * Ties check boxes and line edits to the test document in both directions. A user's tick or typing
 * goes through editor.change, which is told the part touched, and refresh copies the document's
 * state back into the controls. Both directions share the filling flag, so that showing a value is
 * not taken for an edit.
 */
#include "editor/optionboxes.h"

#include "core/optioncaptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillet {

using namespace editorui;

QCheckBox* OptionBoxesTab::reportBox(int i, QWidget* parent) {
    auto* box = new QCheckBox(ReportOptionBoxCaption(i), parent);
    box->setObjectName(named("ChkReportOptions", i));
    boxes << std::pair{i, box};
    connect(box, &QCheckBox::toggled, this, [this, i](bool ticked) {
        if (!filling) {
            editor.change(QStringLiteral("Option"), OptionsPart,
                          [i, ticked](TestDocument& d) { d.ReportOptions(i) = ticked; });
        }
    });
    return box;
}

QGroupBox* OptionBoxesTab::reportGroup(const QString& title, std::initializer_list<int> options,
                                       QWidget* parent) {
    auto* frame = makeFrame(QStringLiteral("Frame%1").arg(QString(title).remove(u' ')), title, parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(frameMargin(), 2, frameMargin(), frameMargin());
    column->setSpacing(rowSpacing());
    for (int i : options) {
        column->addWidget(reportBox(i, frame));
    }
    return frame;
}

void OptionBoxesTab::bindText(QLineEdit* line, QString TestDocument::*field, int box, TextField kind) {
    texts << TextBox{line, field, kind};
    connect(line, &QLineEdit::textChanged, this, [this, line, field, box, kind](const QString& text) {
        if (filling) {
            return;
        }
        // The lambda borrows text by reference, so it has to run before change returns; the tick
        // handler above copies its values instead.
        editor.change(
            QStringLiteral("Typing"), TextsPart, [&](TestDocument& d) { d.*field = text; }, box);
        markUnkept(line, UnkeptReason(kind, text));
    });
}

void OptionBoxesTab::refresh(unsigned parts) {
    const TestDocument& d = doc();
    // setChecked and setLine can fire the signals connected above; without the guard, showing a
    // changed document would record further changes.
    Filling guard(filling);
    if (parts & OptionsPart) {
        for (const auto& [i, box] : boxes) {
            box->setChecked(d.ReportOptions(i));
        }
    }
    // Read outside the parts checks, so the dependent boxes are enabled or disabled even on a
    // refresh for texts alone.
    const bool client = d.ReportOptions(ReportOption::PromptClientName);
    for (const auto& [i, box] : boxes) {
        if (FollowsClientName(i)) {
            // Disabling keeps the tick and the flag.
            box->setEnabled(client);
        }
    }
    if (parts & TextsPart) {
        for (const TextBox& t : texts) {
            setLine(t.line, d.*(t.field));
            markUnkept(t.line, UnkeptReason(t.kind, d.*(t.field)));
        }
    }
}

} // namespace quillet
