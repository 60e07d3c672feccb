// Tests and workbooks for the item analysis: a tiny test whose figures are
// worked by hand, and sessions drawn from a two-factor model.
#pragma once

#include "core/resultstable.h"
#include "document/testdocument.h"
#include "document/testreader.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <random>

namespace quillet {

// Mood: questions 1-3 (question 3 reverse-keyed), Sleep: question 4 alone,
// Energy: no question; question 5 is a short answer in Mood.
inline const char* TinyTestText =
    "[TITLE]Tiny[/TITLE]\n"
    "[SUBSCALES][S]Mood[/S][S]Sleep[/S][S]Energy[/S][/SUBSCALES]\n"
    "[Q]One[A]a[v=0][/A][A]b[v=1][/A][A]c[v=2][/A][SS=1][/Q]\n"
    "[Q]Two[A]a[v=1][/A][A]b[v=2][/A][A]c[v=3][/A][SS=1][/Q]\n"
    "[Q]Three[A]a[v=3][/A][A]b[v=2][/A][A]c[v=1][/A][SS=1][/Q]\n"
    "[Q]Four[A]a[v=1][/A][A]b[v=2][/A][SS=2][/Q]\n"
    "[Q]Five[QT]2[/QT][SS=1][/Q]\n"
    "[INCLUDE MULTICHOICE ANSWERS IN EXCEL FILE][INCLUDE TOTAL SCORE IN EXCEL FILE]\n";

inline const QStringList TinyHeaders = {
    QStringLiteral("Client"), QStringLiteral("Total Score"), QStringLiteral("Mood"),
    QStringLiteral("Sleep"),  QStringLiteral("Q.1 "),        QStringLiteral("Q.2 "),
    QStringLiteral("Q.3 "),   QStringLiteral("Q.4 "),        QStringLiteral("Q.5 ")};

// Option numbers per session (q1, q2, q3, q4); the fifth session left
// question 2 unanswered. Mood's values of the complete sessions are
// (0,1,1) (1,2,2) (2,3,3) (2,2,2) (0,2,1).
inline QList<QList<CellValue>> TinyRows() {
    const int options[6][4] = {{1, 1, 3, 1}, {2, 2, 2, 2}, {3, 3, 1, 2},
                               {3, 2, 2, 1}, {2, 0, 1, 2}, {1, 2, 3, 1}};
    const char* names[6] = {"Ann", "Bob", "Cleo", "Dan", "Eve", "Finn"};
    const int values[3][4] = {{0, 1, 2, -1}, {1, 2, 3, -1}, {3, 2, 1, -1}};
    QList<QList<CellValue>> rows;
    for (int s = 0; s < 6; ++s) {
        int mood = 0;
        for (int q = 0; q < 3; ++q) {
            mood += options[s][q] > 0 ? values[q][options[s][q] - 1] : 0;
        }
        const int sleep = options[s][3];
        QList<CellValue> row{CellValue::Text(QString::fromLatin1(names[s])), CellValue::Number(mood + sleep),
                             CellValue::Number(mood), CellValue::Number(sleep)};
        for (int q = 0; q < 4; ++q) {
            row.append(CellValue::Number(options[s][q]));
        }
        row.append(CellValue::Text(QStringLiteral("fine")));
        rows.append(row);
    }
    return rows;
}

inline bool WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

inline TestDocument ReadTestText(const QString& path) {
    TestDocument doc;
    if (!LoadTestFile(doc, path)) {
        qFatal("test file missing");
    }
    ParseTest(doc);
    return doc;
}

// Two correlated factors (r = 0.3), four five-option items on each; in each
// scale some items are reverse-keyed (option 1 is worth 5). The first test
// has the values 1..5 on every item with reverse-keyed items valued 5..1.
struct FactorModel {
    static constexpr int Items = 8;
    // Item i loads on factor i / 4 with this loading; negative: reverse-keyed.
    static constexpr double Loadings[Items] = {0.8, 0.7, 0.6, -0.7, 0.75, -0.6, 0.5, -0.65};

    static QByteArray testText() {
        QByteArray text = "[TITLE]Two Factors[/TITLE]\n[SUBSCALES][S]Worry[/S][S]Drive[/S][/SUBSCALES]\n";
        for (int i = 0; i < Items; ++i) {
            text += "[Q]Item " + QByteArray::number(i + 1);
            for (int o = 1; o <= 5; ++o) {
                const int value = Loadings[i] < 0 ? 6 - o : o;
                text += "[A]o" + QByteArray::number(o) + "[v=" + QByteArray::number(value) + "][/A]";
            }
            text += "[SS=" + QByteArray::number(i / 4 + 1) + "][/Q]\n";
        }
        text += "[INCLUDE MULTICHOICE ANSWERS IN EXCEL FILE][INCLUDE SUB-SCALES IN EXCEL FILE]\n";
        return text;
    }

    // The option numbers of `count` sessions; every 17th session leaves an
    // item unanswered (0).
    static QList<QList<int>> sessions(int count, std::uint32_t seed) {
        std::mt19937 engine(seed);
        // Box–Muller on the engine's own numbers: the same on every library.
        auto uniform = [&] { return (double(engine()) + 0.5) / 4294967296.0; };
        auto normal = [&] {
            const double u = uniform();
            const double v = uniform();
            return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
        };
        QList<QList<int>> out;
        for (int s = 0; s < count; ++s) {
            const double f1 = normal();
            const double f2 = 0.3 * f1 + std::sqrt(1 - 0.09) * normal();
            QList<int> options;
            for (int i = 0; i < Items; ++i) {
                const double l = Loadings[i];
                const double latent = l * (i < 4 ? f1 : f2) + std::sqrt(1 - l * l) * normal();
                static constexpr double cuts[4] = {-1.2, -0.4, 0.3, 1.1};
                int option = 1;
                for (const double cut : cuts) {
                    option += latent > cut ? 1 : 0;
                }
                options.append(option);
            }
            if (s % 17 == 5) {
                options[s % Items] = 0;
            }
            out.append(options);
        }
        return out;
    }
};

} // namespace quillet
