// Manual pages in the man(7) macros, written from the same tables that the
// programs' --help texts are made of, so that the two say the same.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillet {

struct ManPage {
    // One entry of a list of terms: an option or a command and what it does.
    struct Entry {
        QString term;
        QString text;     // running text, filled by man
        QString verbatim; // shown as it stands (a command's own usage text), may be empty
    };
    struct Section {
        QString heading;          // "OPTIONS"
        QString text;             // paragraphs separated by an empty line
        bool subsections = false; // entries as .SS subsections rather than a .TP list
        QList<Entry> entries;
    };

    QString name;    // "quillet-tool"
    QString section; // "1"
    QString summary; // the NAME line after the dash
    QString source;  // "Quillet Creator 1.0.0"
    QString manual;  // "User Commands"
    QStringList synopsis;
    QString description;
    QList<Section> sections;
};

// Text made safe for a roff line: backslashes and hyphens escaped, a line
// that would start with a control character ('.' or ') guarded.
QString RoffEscape(const QString& text);

// The whole page.
QString RenderManPage(const ManPage& page);

} // namespace quillet
