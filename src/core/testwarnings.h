// What makes a test fall short in use although the file is sound: a test
// whose report would say nothing at all, and multiple-choice questions that
// count towards no sub-scale in a test that has sub-scales. These are
// warnings: such a test can be saved and given.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillet {

class TestDocument;

struct TestWarning {
    int question = 0; // the question it is about; 0: the whole test
    QString message;
};

QList<TestWarning> TestWarningsOf(const TestDocument& doc);
// The messages alone.
QStringList TestWarnings(const TestDocument& doc);

// Whether the report of a completed session would be blank: no report option
// gives it any content for this test.
bool ReportsNothing(const TestDocument& doc);

} // namespace quillet
