#include "web/webpage.h"

#include "document/testdocument.h"
#include "web/htmlconverter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace quillet {

namespace {
// Where the credit line's link leads: the product's web address.
const QString CreditAddress = QStringLiteral("https://quillet.example.org/");
} // namespace

QString NewPageContent(const QString& testTitle, const QString& htmlPage) {
    return QStringLiteral("<html><head><title>") + testTitle +
           QStringLiteral("</title></head><body bgcolor='#FFFFFF' text='#000080'>") + htmlPage +
           QStringLiteral("<p align='center'>Test Created By <a href='") + CreditAddress +
           QStringLiteral("'>Quillet Creator</a></p></body></html>");
}

std::optional<QString> InsertIntoPage(const QString& source, const QString& insertionText,
                                      InsertionPlace place, const QString& htmlPage, QString* message) {
    if (insertionText.isEmpty()) {
        *message = NoInsertionTextMessage;
        return std::nullopt;
    }
    const qsizetype at = source.indexOf(insertionText, 0, Qt::CaseInsensitive);
    if (at < 0) {
        *message = InsertionNotFoundMessage;
        return std::nullopt;
    }
    const qsizetype split = place == InsertionPlace::Before ? at : at + insertionText.size();
    return source.left(split) + htmlPage + source.mid(split);
}

std::optional<QString> ComposePage(const QString& testTitle, const QString& htmlPage,
                                   const PageRequest& request, QString* message) {
    if (!request.insert) {
        return NewPageContent(testTitle, htmlPage);
    }
    if (request.insertionText.isEmpty()) {
        *message = NoInsertionTextMessage;
        return std::nullopt;
    }
    QString source;
    QString reason;
    if (!ReadTextLines(request.sourcePath, &source, &reason)) {
        *message = QStringLiteral("The file %1 cannot be read: %2").arg(request.sourcePath, reason);
        return std::nullopt;
    }
    return InsertIntoPage(source, request.insertionText, request.place, htmlPage, message);
}

QByteArray PageFileBytes(const QString& content) {
    return QByteArrayLiteral("\xEF\xBB\xBF") + (content + LineBreak).toUtf8();
}

bool WritePageFile(const QString& path, const QString& content, QString* error) {
    const QFileInfo info(path);
    if (info.isDir()) {
        *error = QStringLiteral("it is a folder, not a file");
        return false;
    }
    // A file without its owner's write permission is refused even where the
    // process could replace it (as root).
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        *error = QStringLiteral("the file is read-only");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = PageFileBytes(content);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace quillet
