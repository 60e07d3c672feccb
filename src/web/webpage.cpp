#include "web/webpage.h"

#include "document/testdocument.h"
#include "platform/savefile.h"
#include "web/htmlconverter.h"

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
    const SaveResult saved = SaveFileAtomically(path, PageFileBytes(content));
    if (!saved) {
        *error = saved.reason;
    }
    return saved.ok;
}

} // namespace quillet
