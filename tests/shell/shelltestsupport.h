// Helpers for the shell's widget tests: a folder of small tests and a fresh
// application state on the scripted platform.
#pragma once

#include "core/appstate.h"
#include "support/scriptedplatform.h"
#include "ui/windowlist.h"
#include "windownavigator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace quillet {

inline void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qFatal("cannot write %s", qPrintable(path));
    }
    file.write(content);
}

// The top-level windows of type T that are open.
template <class T> QList<T*> OpenWindows() {
    QList<T*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* typed = qobject_cast<T*>(window); typed && !window->testAttribute(Qt::WA_WState_Hidden)) {
            found.append(typed);
        }
    }
    return found;
}

struct ShellFixture {
    ShellFixture() : app(platform) {
        app.applicationFolder = folder.path();
        app.dataDirectory = QStringLiteral(QUILLET_DATA_DIR);
    }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    void write(const QString& name, const QByteArray& content) const { WriteFile(path(name), content); }

    QTemporaryDir folder;
    ScriptedPlatform platform;
    AppState app;
    WindowNavigator navigator{app};
};

} // namespace quillet
