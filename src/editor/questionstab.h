// The "Questions" page: one question at a time with its type, sub-scale and
// (for Multichoice) its own answers, and the list of all questions.
//
// What is shown is decided by the page's QuestionPage (questionpage.h); this
// class maps its views to the controls and the buttons to its operations.
#pragma once

#include "editor/editortab.h"
#include "editor/questionpage.h"

class QComboBox;
class QFrame;

namespace quillet {

class QuestionTypeLabel;

class QuestionsTab : public EditorTab {
    Q_OBJECT
public:
    QuestionsTab(AppState& app, EditorDocument& editor);
    void refresh(unsigned parts) override;
    // The tab was clicked: the last question is shown.
    void shown() override;
    // A test was loaded: the page starts again at its last question.
    void loaded();
    bool showField(int field, int index, int sub) override;

    const QuestionPage& questionPage() const { return page; }

    // The buttons, by their place in the control arrays CmdQuestion and CmdQuestNav.
    enum Command { AddQuestion = 0, DeleteQuestion, EditQuestion, AddAnswer, DeleteAnswer, EditAnswer };
    enum Move { QuestionBack = 0, QuestionForward, AnswerBack, AnswerForward, QuestionClear, AnswerClear };
    void command(Command which);
    void move(Move which);
    void chooseType(int type);
    // Shows question n (0: the new-question slot).
    void showQuestion(int n);

private:
    void showQuestionView();
    void showAnswerView();
    void fillSubscales();
    void fillQuestionList();
    void updateControls();

    QuestionPage page;
    // Above 0 while the page's own button changes the document: the page
    // already knows what to show.
    int acting = 0;
    // The first entry of the sub-scale list: "<none>" as a test is loaded,
    // "<None>" once the sub-scales change.
    QString none = QStringLiteral("<none>");

    QComboBox* questionList = nullptr;
    QGroupBox* questionFrame = nullptr;
    QPlainTextEdit* questionText = nullptr;
    QComboBox* subscale = nullptr;
    QLabel* typeLabel = nullptr;
    QuestionTypeLabel* types[4] = {};
    QPushButton* commands[6] = {};
    QPushButton* moves[6] = {};
    QFrame* answerArea = nullptr;
    QGroupBox* answerFrame = nullptr;
    QPlainTextEdit* answerText = nullptr;
    QLineEdit* answerValue = nullptr;
    QLabel* valueProblem = nullptr;
};

} // namespace quillet
