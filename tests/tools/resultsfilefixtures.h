// Results files for the tool's tests: made by the same writer the format's
// tests check, for the Study Skills Inventory sample (11 questions: nine
// multiple-choice with five options, a short and a long answer).
#pragma once

#include "core/resultsfile.h"
#include "document/testreader.h"

#include <QFile>
#include <QString>

namespace quillet {

inline const QString StudySkills =
    QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/Study Skills Inventory.qvr");
inline const QString SleepHabits = QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/Sleep Habits.qvr");

inline TestDocument LoadTest(const QString& path) {
    TestDocument doc;
    if (!LoadTestFile(doc, path)) {
        qFatal("cannot read %s", qPrintable(path));
    }
    ParseTest(doc);
    return doc;
}

// A submission id made from a number, so that tests can name them.
inline QString SubmissionId(int n) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

inline ResultsSubmission StudyResults(int n, const QString& client, const QString& choices,
                                      const QMap<int, QString>& texts = {}) {
    static const TestDocument doc = LoadTest(StudySkills);
    ResultsSubmission results;
    results.submission = SubmissionId(n);
    results.title = doc.TestTitle;
    results.fingerprint = TestFingerprint(doc);
    results.finishedText = QStringLiteral("2026-03-14T23:30:00-05:00");
    results.finished = QDateTime::fromString(results.finishedText, Qt::ISODate);
    results.client = client;
    results.choices = choices;
    results.texts = texts;
    return results;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace quillet
