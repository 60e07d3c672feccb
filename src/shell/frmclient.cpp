/*
 * Asks for the client's and the administrator's name and puts the answers into the shared
 * AppState. The constructor takes its heading from that state and drops the remembered names
 * unless persistence is on; the caller then fills the boxes through setName. OK copies the enabled
 * boxes into the state, while Cancel and Escape set ClientDialogCancelled for the caller to read
 * afterwards. Accepting and rejecting both pass through done, which uses up the heading.
 */
#include "shell/frmclient.h"

#include "core/appstate.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "ui/centre.h"
#include "ui/gradientwidget.h"
#include "ui/help.h"
#include "ui/menulabel.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillet {

namespace {

const QString GeneralHeading =
    QStringLiteral("These names are optional and may be used in reports or exported files...");

} // namespace

frmClient::frmClient(AppState& app, QWidget* parent) : QDialog(parent), app(app) {
    setObjectName(QStringLiteral("frmClient"));
    setWindowTitle(QStringLiteral("Confirm Client & Test Administrator"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Picture1 = new GradientWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    outer->addWidget(Picture1);

    auto* layout = new QVBoxLayout(Picture1);
    layout->setContentsMargins(TwipsToPixels(300), TwipsToPixels(240), TwipsToPixels(300),
                               TwipsToPixels(240));
    layout->setSpacing(TwipsToPixels(120));

    Label1 = new QLabel(Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The heading holds the test's title as its author wrote it.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    QFont headingFont = Label1->font();
    headingFont.setBold(true);
    Label1->setFont(headingFont);
    layout->addWidget(Label1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(TwipsToPixels(180));
    const QString captions[2] = {QStringLiteral("Client's Name"),
                                 QStringLiteral("Test Administrator's Name")};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(captions[i], Picture1);
        label->setObjectName(QStringLiteral("lblClient_%1").arg(i));
        boxes[i] = new QLineEdit(Picture1);
        boxes[i]->setObjectName(QStringLiteral("txtclient_%1").arg(i));
        boxes[i]->setMinimumWidth(TwipsToPixels(3600));
        label->setBuddy(boxes[i]);
        // Enter in either box is OK, as in any dialog with an OK button.
        connect(boxes[i], &QLineEdit::returnPressed, this, [this] { Lblok_Click(0); });
        grid->addWidget(label, i, 0);
        grid->addWidget(boxes[i], i, 1);
    }
    layout->addLayout(grid);

    Chkpersist = new QCheckBox(QStringLiteral("Persist between tests"), Picture1);
    Chkpersist->setObjectName(QStringLiteral("Chkpersist"));
    layout->addWidget(Chkpersist);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const QString okCaptions[2] = {QStringLiteral("&OK"), QStringLiteral("&Cancel")};
    for (int i = 0; i < 2; ++i) {
        auto* entry = new MenuLabel(okCaptions[i], Picture1);
        entry->setObjectName(QStringLiteral("Lblok_%1").arg(i));
        QFont font = entry->font();
        font.setBold(true);
        entry->setFont(font);
        connect(entry, &MenuLabel::clicked, this, [this, i] { Lblok_Click(i); });
        buttons->addWidget(entry);
        buttons->addSpacing(TwipsToPixels(360));
    }
    layout->addLayout(buttons);
    InstallHelpKey(*this, app.platform, HelpTopic::Client);

    // Form_Load
    Label1->setText(app.ClientPromptCaption.isEmpty() ? GeneralHeading : app.ClientPromptCaption);
    // Reset on each load, so that an earlier Cancel cannot stop a later test: cmdBeginTest_Click
    // reads the flag right after the dialog and starts the session when it is false.
    app.ClientDialogCancelled = false;
    adjustSize();
    CentreOnScreen(*this);
    // Without persistence both names start empty in each dialog, so one client's name is not
    // carried over to the next. Only the values in memory are cleared here; nothing is written to
    // the stored settings.
    if (!app.settings.NamePersist) {
        app.ClientName.clear();
        app.settings.AdministratorName.clear();
        Chkpersist->setChecked(false);
    } else {
        Chkpersist->setChecked(true);
    }
    // Connected after the initial state so that loading stores nothing.
    connect(Chkpersist, &QCheckBox::toggled, this, &frmClient::Chkpersist_Click);
    PaintGradient(*Picture1, MainMenuGradient());
}

// Disabling the box is what keeps the placeholder out of the data: Lblok_Click tests isEnabled
// before it reads a box.
void frmClient::setName(int index, const QString& name, bool enabled) {
    boxes[index]->setText(enabled ? name : QStringLiteral("<Disabled>"));
    boxes[index]->setEnabled(enabled);
}

// The choice is stored at once and holds even if the dialog is then cancelled. Switching it off
// also overwrites the stored administrator name with an empty one; the name in memory is left
// alone here.
void frmClient::Chkpersist_Click() {
    app.settings.NamePersist = Chkpersist->isChecked();
    app.platform.settings().write(SettingsKey::NamePersist, FlagText(app.settings.NamePersist));
    if (!app.settings.NamePersist) {
        app.platform.settings().write(SettingsKey::AdministratorName, QString());
    }
}

// Index 0 is OK and any other index is Cancel. The administrator's name is stored only after it
// has been taken from the box, and only with persistence on; the client's name stays in memory.
void frmClient::Lblok_Click(int index) {
    if (index == 0) {
        if (boxes[0]->isEnabled()) {
            app.ClientName = boxes[0]->text();
        }
        if (boxes[1]->isEnabled()) {
            app.settings.AdministratorName = boxes[1]->text();
        }
        if (app.settings.NamePersist) {
            app.platform.settings().write(SettingsKey::AdministratorName, app.settings.AdministratorName);
        }
        accept();
        return;
    }
    app.ClientDialogCancelled = true;
    reject();
}

// Escape is the Cancel entry, as Return in a name box is OK: a dialog's own
// Escape would close it as the close box does, and Begin Test would then go
// on with the session the user meant to back out of.
void frmClient::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Lblok_Click(1);
        return;
    }
    QDialog::keyPressEvent(event);
}

// The heading serves one dialog only. Left in place, it would name an earlier test when the dialog
// is next opened from the menu. The flag lets only the first call clear it, so a repeated call
// cannot wipe a heading set since.
void frmClient::done(int result) {
    if (!unloaded) {
        unloaded = true;
        app.ClientPromptCaption.clear();
    }
    QDialog::done(result);
}

} // namespace quillet
