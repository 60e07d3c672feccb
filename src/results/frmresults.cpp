/*
 * Shows a results workbook as a table that can be sorted and filtered, with summary figures, a
 * histogram and a scale analysis beside it. A worker thread reads the file and reports through
 * queued calls that carry the load's number. The table as read stays unchanged in loaded;
 * rebuildTable derives the displayed one from it, adding percentile columns. applyFilter then
 * fills these for the rows the filter lets through and resets the model, whose modelReset signal
 * brings the figures up to date. A rebuild must therefore be followed by applyFilter.
 */
#include "results/frmresults.h"

#include "core/appstate.h"
#include "core/pdfreport.h"
#include "document/testreader.h"
#include "platform/platform.h"
#include "results/importresults.h"
#include "ui/centre.h"
#include "ui/help.h"
#include "workbook/sheetreader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace quillet {

// ---- the table model --------------------------------------------------------

void ResultsModel::setTable(std::shared_ptr<const ResultsTable> table) {
    // The sort column is cleared before refilter runs, so the new table is not ordered by a column
    // number that belonged to the old one. The filter is kept and applied to the new table at
    // once. A null table is allowed and leaves no rows and no columns.
    beginResetModel();
    data_ = std::move(table);
    sortColumn = -1;
    refilter();
    endResetModel();
}

// The sort column survives a change of filter: refilter collects the rows afresh and sorts them
// again. The reset also makes the window recompute its figures, even when the filter is the same
// as before.
void ResultsModel::setFilter(const ResultsFilter& newFilter) {
    beginResetModel();
    filter = newFilter;
    refilter();
    endResetModel();
}

// shown holds row numbers of the table, not copies of cells. If rows 4, 9 and 2 are shown in this
// order, view row 1 is table row 9. Each user of the shown rows must go through this list.
void ResultsModel::refilter() {
    shown = data_ ? FilteredRows(*data_, filter) : QList<qsizetype>();
    if (sortColumn >= 0) {
        sort(sortColumn, sortOrder);
    }
}

// A table has no child rows, so a valid parent answers 0; the same holds for the columns.
int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !data_ ? 0 : data_->columnCount();
}

// Translates the view's row into the table's row through shown before any cell is read. Dates
// appear in the short format of the user's locale, unlike CellValue::toString, which gives the ISO
// form. Text is put on one line for the grid, and the tool tip gives it whole.
QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!data_ || !index.isValid() || index.row() >= shown.size()) {
        return {};
    }
    const qsizetype row = shown.at(index.row());
    const int column = index.column();
    const CellValue::Kind kind = data_->kindAt(row, column);
    if (role == Qt::DisplayRole) {
        if (kind == CellValue::Kind::Date) {
            return QLocale().toString(data_->dateAt(row, column), QLocale::ShortFormat);
        }
        if (kind == CellValue::Kind::Text || kind == CellValue::Kind::Error) {
            return OneLine(data_->textAt(row, column));
        }
        return data_->cell(row, column).toString();
    }
    if (role == Qt::ToolTipRole && kind == CellValue::Kind::Text) {
        // The whole text, its lines as they are.
        return data_->textAt(row, column);
    }
    if (role == Qt::TextAlignmentRole && kind == CellValue::Kind::Number) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

// Row headers count places in the view, not rows of the workbook, so the numbers stay 1, 2, 3 when
// the table is sorted or filtered. A column section outside the headers gives an empty text,
// because value() checks its range.
QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !data_) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        return OneLine(data_->headers.value(section));
    }
    return section + 1;
}

namespace {

// Orders the cells of one column: numbers by value, dates by day, numbers
// before the rest in a mixed column, everything else as text without regard
// to letter case. Empty cells are kept last by the caller.
int CompareCells(const ResultsTable& table, int column, qsizetype x, qsizetype y) {
    using Kind = CellValue::Kind;
    const Kind a = table.kindAt(x, column);
    const Kind b = table.kindAt(y, column);
    if (a == Kind::Number && b == Kind::Number) {
        const double p = table.numberAt(x, column);
        const double q = table.numberAt(y, column);
        return p < q ? -1 : (p > q ? 1 : 0);
    }
    if (a == Kind::Date && b == Kind::Date) {
        const QDate p = table.dateAt(x, column);
        const QDate q = table.dateAt(y, column);
        return p < q ? -1 : (p > q ? 1 : 0);
    }
    // In a mixed column the number comes first, so 12 stands before "n/a" when ascending and after
    // it when descending.
    if (a != b && (a == Kind::Number || b == Kind::Number)) {
        return a == Kind::Number ? -1 : 1;
    }
    // Text, errors, booleans and mixed pairs without a number are compared here. A date against a
    // text uses the date's ISO form, whose text order agrees with the order of days for four-digit
    // years, so mixing both kinds does not contradict the comparison of two dates above.
    return table.cell(x, column).toString().compare(table.cell(y, column).toString(), Qt::CaseInsensitive);
}

} // namespace

// Reorders the row numbers in shown and leaves the table itself alone. A column out of range
// changes nothing; this includes -1, which the header passes when its sort indicator is cleared.
// The signals are layout changes, not a reset, so sorting does not recompute the figures.
void ResultsModel::sort(int column, Qt::SortOrder order) {
    if (!data_ || column < 0 || column >= data_->columnCount()) {
        return;
    }
    Q_EMIT layoutAboutToBeChanged();
    sortColumn = column;
    sortOrder = order;
    const ResultsTable& table = *data_;
    // The sort is stable and starts from the order now shown: sorting by date and then by client
    // leaves each client's rows in date order. After a filter change the rows are collected anew
    // and sorted by the last column only.
    std::stable_sort(shown.begin(), shown.end(), [&](qsizetype x, qsizetype y) {
        // Empty cells stay last in either order.
        const bool emptyX = table.isEmptyAt(x, column);
        const bool emptyY = table.isEmptyAt(y, column);
        // When just one of the two cells is empty, x goes first exactly when y is the empty one.
        // The order is not consulted, which keeps empty cells at the end when descending too.
        if (emptyX != emptyY) {
            return emptyY;
        }
        // Two empty cells count as equal. The comparison must answer false for equal elements, or
        // std::stable_sort gets an invalid ordering.
        if (emptyX) {
            return false;
        }
        const int c = CompareCells(table, column, x, y);
        // Descending asks for c > 0 instead of negating the ascending answer: a negation would put
        // equal cells each before the other, which is no valid ordering.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    Q_EMIT layoutChanged();
}

// ---- the histogram ----------------------------------------------------------

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 200);
}

// Keeps a copy of the chart, so the caller's may go; update() only schedules the repaint, which
// happens when control returns to the event loop.
void HistogramView::setChart(const HistogramChart& chart) {
    shown = chart;
    update();
}

void HistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    PaintHistogram(painter, QRectF(rect()), shown);
}

// ---- the window -------------------------------------------------------------

namespace {

// Pairs of a label and its patterns, separated by bars; the patterns of one pair are separated by
// semicolons.
QString FilterText() {
    return QStringLiteral("Results workbooks (*.exl *.xlsx)|*.exl;*.xlsx|All files (*)|*");
}

} // namespace

// Works out the window's first size from the screen's free area, less the frame, within fixed
// limits. A free area of 1920 by 1080 gives 1240 by 900, one of 800 by 600 gives 760 by 560. Below
// 680 by 520 the lower limits win, and the window may be larger than the free area.
QSize frmResults::OpeningSize(const QRect& available) {
    // The window frame and title bar take some of the free area.
    constexpr int frame = 40;
    return {std::clamp(available.width() - frame, 640, 1240),
            std::clamp(available.height() - frame, 480, 900)};
}

// Builds the menu, the widgets and the connections, in this order. The signals are connected after
// the widgets they read exist, because applyFilter and updateFigures use the filters, the table,
// the chart and the labels together.
frmResults::frmResults(AppState& app, QWidget* parent) : QMainWindow(parent), app(app) {
    setObjectName(QStringLiteral("frmResults"));
    setWindowTitle(QStringLiteral("Results"));

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // Makes one menu entry; its slot is a member of this window. The object name lets the action
    // be found by name, apart from its visible text.
    auto add = [&](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(file, "mnuOpen", QStringLiteral("&Open Workbook…"), QKeySequence::Open, &frmResults::mnuOpen_Click);
    add(file, "mnuChooseTest", QStringLiteral("Choose &Test for Ranges…"), QKeySequence(Qt::CTRL | Qt::Key_T),
        &frmResults::mnuChooseTest_Click);
    new ResultsImporter(app, *this, *file);
    file->addSeparator();
    add(file, "mnuExportCsv", QStringLiteral("&Export Table as CSV…"), QKeySequence(Qt::CTRL | Qt::Key_E),
        &frmResults::mnuExportCsv_Click);
    add(file, "mnuSaveChart", QStringLiteral("Save &Chart as PNG or PDF…"),
        QKeySequence(Qt::CTRL | Qt::Key_S), &frmResults::mnuSaveChart_Click);
    file->addSeparator();
    add(file, "mnuClose", QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W),
        &frmResults::mnuClose_Click);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    lblWorkbook = new QLabel(QStringLiteral("No workbook open"), central);
    lblWorkbook->setObjectName(QStringLiteral("lblWorkbook"));
    lblWorkbook->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont titleFont = lblWorkbook->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    lblWorkbook->setFont(titleFont);
    // Long names and paths must not widen the window past the screen.
    lblWorkbook->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(lblWorkbook);
    lblTest = new QLabel(QStringLiteral("Score ranges: no test found beside the workbook"), central);
    lblTest->setObjectName(QStringLiteral("lblTest"));
    lblTest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblTest->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chkItemValues = new QCheckBox(QStringLiteral("Answer columns as &values"), central);
    chkItemValues->setObjectName(QStringLiteral("chkItemValues"));
    chkItemValues->setChecked(true);
    // Stays disabled until rebuildTable finds a test and answer columns, without which there are
    // no values to show.
    chkItemValues->setEnabled(false);
    chkItemValues->setToolTip(QStringLiteral(
        "Show the answer columns as the values the test gives the answers chosen, as the scores "
        "count them; unchecked, as the numbers of the options chosen, as the workbook holds "
        "them. The figures, the histogram and the exported CSV follow."));
    auto* testRow = new QHBoxLayout();
    testRow->addWidget(lblTest, 1);
    testRow->addWidget(chkItemValues);
    layout->addLayout(testRow);

    auto* filters = new QHBoxLayout();
    chkFrom = new QCheckBox(QStringLiteral("&From"), central);
    chkFrom->setObjectName(QStringLiteral("chkFrom"));
    dtpFrom = new QDateEdit(central);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpFrom->setCalendarPopup(true);
    // The date fields follow their check boxes; the connections further down enable them when a
    // box is ticked.
    dtpFrom->setEnabled(false);
    chkTo = new QCheckBox(QStringLiteral("&To"), central);
    chkTo->setObjectName(QStringLiteral("chkTo"));
    dtpTo = new QDateEdit(central);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    dtpTo->setCalendarPopup(true);
    dtpTo->setEnabled(false);
    auto* clientLabel = new QLabel(QStringLiteral("C&lient"), central);
    txtClient = new QLineEdit(central);
    txtClient->setObjectName(QStringLiteral("txtClient"));
    txtClient->setPlaceholderText(QStringLiteral("part of a name"));
    txtClient->setClearButtonEnabled(true);
    clientLabel->setBuddy(txtClient);
    filters->addWidget(chkFrom);
    filters->addWidget(dtpFrom);
    filters->addSpacing(8);
    filters->addWidget(chkTo);
    filters->addWidget(dtpTo);
    filters->addSpacing(16);
    filters->addWidget(clientLabel);
    filters->addWidget(txtClient, 1);
    layout->addLayout(filters);

    // The table takes the window's whole height, the figures and the
    // histogram share the column beside it.
    auto* split = new QSplitter(Qt::Horizontal, central);
    split->setChildrenCollapsible(false);
    tblResults = new QTableView(split);
    tblResults->setObjectName(QStringLiteral("tblResults"));
    // The model lives as long as the window and is given new tables, so the view and the
    // connection to modelReset are set up just once.
    results = new ResultsModel(this);
    tblResults->setModel(results);
    tblResults->setSortingEnabled(true);
    // Section -1 means no sort column: the rows start in the order the filter gives them, and no
    // arrow is shown until a header is clicked.
    tblResults->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tblResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblResults->setAlternatingRowColors(true);
    tblResults->setWordWrap(false);
    // All rows get one line's height plus 6 pixels, which suits the one-line texts the model
    // gives. With a fixed height the view need not measure the contents of every row, which
    // matters for long tables.
    tblResults->verticalHeader()->setDefaultSectionSize(tblResults->fontMetrics().height() + 6);
    tblResults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    auto* side = new QSplitter(Qt::Vertical, split);
    side->setChildrenCollapsible(false);
    tblSummary = new QTableWidget(0, 7, side);
    tblSummary->setObjectName(QStringLiteral("tblSummary"));
    tblSummary->setHorizontalHeaderLabels(
        {QStringLiteral("Column"), QStringLiteral("Count"), QStringLiteral("Mean"), QStringLiteral("SD"),
         QStringLiteral("Min"), QStringLiteral("Max"), QStringLiteral("Left out")});
    tblSummary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblSummary->setWordWrap(false);
    tblSummary->verticalHeader()->hide();
    tblSummary->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tabSide = new QTabWidget(side);
    tabSide->setObjectName(QStringLiteral("tabSide"));
    auto* chartPane = new QWidget(tabSide);
    auto* chartSide = new QVBoxLayout(chartPane);
    chartSide->setContentsMargins(0, 0, 0, 0);
    auto* chooser = new QHBoxLayout();
    auto* chartLabel = new QLabel(QStringLiteral("&Histogram of"), chartPane);
    cboChartColumn = new QComboBox(chartPane);
    cboChartColumn->setObjectName(QStringLiteral("cboChartColumn"));
    // The combo box takes its width from a minimum of 16 characters, not from its longest entry; a
    // long column header would otherwise widen the whole side pane.
    cboChartColumn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboChartColumn->setMinimumContentsLength(16);
    chartLabel->setBuddy(cboChartColumn);
    chooser->addWidget(chartLabel);
    chooser->addWidget(cboChartColumn, 1);
    chartSide->addLayout(chooser);
    picHistogram = new HistogramView(chartPane);
    picHistogram->setObjectName(QStringLiteral("picHistogram"));
    chartSide->addWidget(picHistogram, 1);
    tabSide->addTab(chartPane, QStringLiteral("Histogram"));

    // The reliability of the sub-scales, or a note saying why there is none.
    stkScales = new QStackedWidget(tabSide);
    stkScales->setObjectName(QStringLiteral("stkScales"));
    tblScales = new QTableWidget(0, 7, stkScales);
    tblScales->setObjectName(QStringLiteral("tblScales"));
    const QStringList scaleHeaders = {QStringLiteral("Scale / question"),
                                      QStringLiteral("n"),
                                      QStringLiteral("Alpha"),
                                      QStringLiteral("Mean"),
                                      QStringLiteral("SD"),
                                      QStringLiteral("r.drop"),
                                      QStringLiteral("Alpha if deleted")};
    const QStringList scaleTips = {
        QStringLiteral(
            "Each sub-scale with two or more multiple-choice questions, followed by its questions."),
        QStringLiteral(
            "Sessions used: those that answered every question of the scale. A session that left one "
            "of them unanswered is left out of the scale's figures."),
        QStringLiteral(
            "Cronbach's alpha: how consistently the scale's questions measure the same thing, from 0 "
            "(not at all) to 1 (perfectly). 0.7 or more is usually taken as good enough; lower "
            "values are marked."),
        QStringLiteral("The average value of the answers given to the question."),
        QStringLiteral("How widely the values of the answers spread around their average; 0 when everyone "
                       "gave the same answer."),
        QStringLiteral(
            "How well the question goes with the rest of its scale: the correlation of its values with "
            "the sum of the scale's other questions, from -1 to 1. Near 0: the question measures "
            "something else. Below 0 (marked): it runs against the others, the sign of a question "
            "whose options should be valued the other way round."),
        QStringLiteral("The scale's alpha if this question were left out. Higher than the scale's alpha "
                       "(marked): the scale would be more consistent without the question.")};
    tblScales->setHorizontalHeaderLabels(scaleHeaders);
    // The tips are matched to the headers by position, so both lists must keep the same length and
    // order. The header items exist only after setHorizontalHeaderLabels has run.
    for (int c = 0; c < scaleTips.size(); ++c) {
        tblScales->horizontalHeaderItem(c)->setToolTip(scaleTips.at(c));
    }
    tblScales->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblScales->setWordWrap(false);
    tblScales->verticalHeader()->hide();
    tblScales->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lblScaleNote = new QLabel(stkScales);
    lblScaleNote->setObjectName(QStringLiteral("lblScaleNote"));
    lblScaleNote->setWordWrap(true);
    lblScaleNote->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblScaleNote->setMargin(8);
    lblScaleNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stkScales->addWidget(tblScales);
    stkScales->addWidget(lblScaleNote);
    tabSide->addTab(stkScales, QStringLiteral("Scale analysis"));
    side->setStretchFactor(0, 1);
    side->setStretchFactor(1, 1);
    // Extra width is shared three to two between the table and the side pane: of 500 additional
    // pixels the table gets about 300.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    auto* statusRow = new QHBoxLayout();
    lblStatus = new QLabel(central);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // As with the heading, the label's text has no say in the width, since status messages carry
    // full paths.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    prgLoad = new QProgressBar(central);
    prgLoad->setObjectName(QStringLiteral("prgLoad"));
    prgLoad->setVisible(false);
    btnCancelLoad = new QPushButton(QStringLiteral("Cancel"), central);
    btnCancelLoad->setObjectName(QStringLiteral("btnCancelLoad"));
    btnCancelLoad->setToolTip(QStringLiteral("Stop reading the workbook (Esc)"));
    btnCancelLoad->setVisible(false);
    connect(btnCancelLoad, &QPushButton::clicked, this, &frmResults::btnCancelLoad_Click);
    statusRow->addWidget(lblStatus, 1);
    statusRow->addWidget(prgLoad);
    statusRow->addWidget(btnCancelLoad);
    layout->addLayout(statusRow);
    setCentralWidget(central);

    // The field is enabled first and the filter applied afterwards, so one click both opens the
    // date for editing and puts it into force.
    connect(chkFrom, &QCheckBox::toggled, this, [this](bool on) {
        dtpFrom->setEnabled(on);
        applyFilter();
    });
    connect(chkTo, &QCheckBox::toggled, this, [this](bool on) {
        dtpTo->setEnabled(on);
        applyFilter();
    });
    connect(dtpFrom, &QDateEdit::dateChanged, this, [this] { applyFilter(); });
    connect(dtpTo, &QDateEdit::dateChanged, this, [this] { applyFilter(); });
    connect(txtClient, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // Choosing another column redraws the chart alone; the summary and the scale analysis do not
    // depend on it.
    connect(cboChartColumn, &QComboBox::currentIndexChanged, this, [this] { updateChart(); });
    connect(chkItemValues, &QCheckBox::toggled, this, &frmResults::chkItemValues_Toggled);
    // Both setTable and setFilter end in this signal, so figures are recomputed in one place.
    // While rebuilding is set the signal is passed over: the percentile cells are not filled yet
    // and the filter's own reset follows.
    connect(results, &QAbstractItemModel::modelReset, this, [this] {
        if (!rebuilding) {
            updateFigures();
        }
    });

    InstallHelpKey(*this, app.platform, HelpTopic::Results);
    // Without any screen an area of 1280 by 800 is assumed, which gives a window of 1240 by 760.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    resize(OpeningSize(screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800)));
    CentreOnScreen(*this);
}

// The worker's function uses this window, so it must end before the window goes. The flag is set
// first to keep the wait short, and the thread may be deleted only once it has finished. Reports
// still queued for the window are dropped by Qt when it is destroyed.
frmResults::~frmResults() {
    if (worker) {
        cancel->store(true);
        worker->wait();
        delete worker;
    }
}

// The path is made absolute, so that folders derived from it later do not depend on the current
// directory.
void frmResults::openWorkbook(const QString& workbook) {
    startLoad(QFileInfo(workbook).absoluteFilePath());
}

// Starts reading a workbook and returns at once, unless an earlier load still runs: that one is
// told to stop and waited for, which holds the window until its reader next asks whether to go on.
// The table on show stays until loadDone replaces it.
void frmResults::startLoad(const QString& workbook) {
    if (worker) {
        cancel->store(true);
        worker->wait();
        delete worker;
        worker = nullptr;
    }
    // path names the workbook being read from here on; shownPath still names the one on show, so
    // that a stopped load can go back to it.
    path = workbook;
    lblWorkbook->setText(QFileInfo(workbook).fileName());
    lblStatus->setText(QStringLiteral("Reading %1…").arg(workbook));
    prgLoad->setRange(0, 0); // the package is read before the sheet's rows
    prgLoad->setVisible(true);
    btnCancelLoad->setVisible(true);
    // Each load gets its own flag. Reusing one would either stop the new load or revive the old
    // one. The worker holds a shared copy, so its flag remains valid after cancel is replaced.
    cancel = std::make_shared<std::atomic<bool>>(false);
    auto stop = cancel;
    // A load started later makes the reports of this one stale.
    const int load = ++generation;
    // This function runs on the worker thread and touches no widget itself. What it has to report
    // is posted to the window with queued calls, which run on the window's thread. The path, the
    // flag and the load's number are captured by value, because the members may change meanwhile.
    worker = QThread::create([this, workbook, stop, load] {
        QElapsedTimer sinceReport;
        sinceReport.start();
        // The result is shared, so the queued call can carry it to the window without copying the
        // whole table.
        auto result = std::make_shared<ResultsLoad>(
            ReadResultsWorkbook(workbook, [this, stop, load, &sinceReport](qsizetype done, double fraction) {
                // The reader asks here whether to go on; false makes it stop.
                if (stop->load()) {
                    return false;
                }
                // Often enough to move the bar, seldom enough not to flood the window.
                if (sinceReport.elapsed() >= 20) {
                    // The clock restarts with each report, which limits them to about fifty a
                    // second however small the pieces are.
                    sinceReport.restart();
                    QMetaObject::invokeMethod(
                        this, [this, load, done, fraction] { loadProgress(load, done, fraction); },
                        Qt::QueuedConnection);
                }
                return true;
            }));
        QString found;
        // The test is looked for here and not in loadDone, because it means searching files, which
        // could hold up the window. It needs the title just read, so a failed or stopped load
        // skips it.
        if (!result->failure.failed() && !result->cancelled && !stop->load()) {
            found = FindTestBesideWorkbook(workbook, result->table.title);
        }
        // Posted for failed and stopped loads as well: loadDone is what ends the worker and hides
        // the progress bar.
        QMetaObject::invokeMethod(
            this, [this, load, result, found] { loadDone(load, result, found); }, Qt::QueuedConnection);
    });
    worker->start();
}

void frmResults::keyPressEvent(QKeyEvent* event) {
    // Esc stops a load, wherever the focus is (the controls pass it on).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && worker) {
        btnCancelLoad_Click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Asks for the stop and returns without waiting. The worker stays set until loadDone arrives,
// which enables the button again and brings back the earlier heading.
void frmResults::btnCancelLoad_Click() {
    if (worker && cancel) {
        // The reader stops before its next piece of the sheet; whatever it
        // still reports is then passed over.
        cancel->store(true);
        btnCancelLoad->setEnabled(false);
        lblStatus->setText(QStringLiteral("Stopping…"));
    }
}

// Runs on the window's thread. A report is dropped when its load has ended, when a later load has
// begun, or when a stop was asked for; in the last case it would overwrite the "Stopping…"
// message.
void frmResults::loadProgress(int load, qsizetype done, double fraction) {
    if (!worker || load != generation || cancel->load()) {
        return;
    }
    // The first report turns the busy indicator into a real bar. The fraction is held within 0 and
    // 1 and cut off, not rounded: 0.375 sets the bar to 375 of 1000 and the text to 37%.
    prgLoad->setRange(0, 1000);
    prgLoad->setValue(int(std::clamp(fraction, 0.0, 1.0) * 1000));
    lblStatus->setText(QStringLiteral("Reading %1: %2, %3%")
                           .arg(path, SessionCount(done))
                           .arg(int(std::clamp(fraction, 0.0, 1.0) * 100)));
}

// Ends a load on the window's thread, in one of three ways: stopped, failed or read. Each of them
// emits loadFinished; a report of a replaced load emits nothing, since the later load will.
void frmResults::loadDone(int loadNumber, std::shared_ptr<ResultsLoad> load, QString foundTest) {
    if (loadNumber != generation) {
        return; // a load that was replaced by a later one
    }
    // The flag counts as well as the reader's own answer: a stop asked for after the last piece
    // was read, but before this call ran, is still honoured.
    const bool stopped = load->cancelled || (cancel && cancel->load());
    if (worker) {
        // The worker posts this call as its last act and may still be leaving its function, so it
        // is waited for before it is deleted. Setting worker to null tells keyPressEvent and
        // loadProgress that no load is running.
        worker->wait();
        delete worker;
        worker = nullptr;
    }
    prgLoad->setVisible(false);
    btnCancelLoad->setVisible(false);
    btnCancelLoad->setEnabled(true);
    if (stopped) {
        // The table shown before stays, with its own name.
        lblStatus->setText(QStringLiteral("Reading %1 was stopped.").arg(path));
        // The menu commands take folder and file names from path, so it must name the table still
        // on show again. When none was ever loaded, shownPath is empty and the heading says so.
        path = shownPath;
        lblWorkbook->setText(shownHeading.isEmpty() ? QStringLiteral("No workbook open") : shownHeading);
        Q_EMIT loadFinished();
        return;
    }
    if (load->failure.failed()) {
        const QString text =
            QStringLiteral("The workbook %1 cannot be read: %2").arg(path, load->failure.description);
        results->setTable(nullptr);
        loaded.reset();
        derived.reset();
        test.reset();
        itemColumns.clear();
        percentileColumns.clear();
        fillChartChoices();
        shownPath = path;
        shownHeading = lblWorkbook->text();
        lblStatus->setText(text);
        showFailure(text);
        Q_EMIT loadFinished();
        return;
    }
    // The table is moved out of the load's result, which is not used for it again.
    auto table = std::make_shared<ResultsTable>(std::move(load->table));
    lblWorkbook->setText(table->title.isEmpty()
                             ? QFileInfo(path).fileName()
                             : OneLine(table->title) + QStringLiteral(" — ") + QFileInfo(path).fileName());
    setWindowTitle(QStringLiteral("Results - ") + QFileInfo(path).fileName());
    shownPath = path;
    shownHeading = lblWorkbook->text();

    // The date filter starts at the first and last day in the workbook.
    QDate first;
    QDate last;
    // Finds the earliest and the latest day in one pass. Rows without a valid date are skipped,
    // and the first valid one sets both ends. Without a date column both stay invalid, and the
    // fields fall back to today.
    if (table->dateColumn >= 0) {
        for (qsizetype r = 0; r < table->rowCount(); ++r) {
            const QDate date = table->dateAt(r, table->dateColumn);
            if (date.isValid()) {
                first = first.isValid() ? std::min(first, date) : date;
                last = last.isValid() ? std::max(last, date) : date;
            }
        }
    }
    // Setting the dates would otherwise call applyFilter while the previous workbook's table is
    // still in place. The blockers hold until the end of this function; the filter is applied
    // explicitly below.
    const QSignalBlocker blockFrom(dtpFrom);
    const QSignalBlocker blockTo(dtpTo);
    dtpFrom->setDate(first.isValid() ? first : QDate::currentDate());
    dtpTo->setDate(last.isValid() ? last : QDate::currentDate());
    // A check box that is ticked but disabled has no effect, because currentFilter asks for both.
    // A tick set for an earlier workbook therefore does no harm in one without dates, and counts
    // again in the next one with them.
    const bool dates = table->dateColumn >= 0;
    chkFrom->setEnabled(dates);
    chkTo->setEnabled(dates);
    txtClient->setEnabled(table->clientColumn >= 0);

    // What belonged to the previous workbook's test goes before the new one is set up, because
    // useTest may not be called, or may fail and then leaves these members alone.
    bandsByHeader.clear();
    rangesTest.clear();
    test.reset();
    itemColumns.clear();
    lblTest->setText(QStringLiteral("Score ranges: no test found beside the workbook"));
    // Must be set before useTest, which matches the test's ranges and questions against the
    // columns of loaded.
    loaded = table;
    // Cleared before the table is rebuilt: rebuildTable carries the header's sort column over, and
    // this workbook's columns are not those of the last one.
    tblResults->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // useTest rebuilds the table itself when it succeeds. The direct call serves the cases where
    // no test was found or the one found cannot be used.
    if (foundTest.isEmpty() || !useTest(foundTest)) {
        rebuildTable();
    }
    applyFilter();
    // Comes after applyFilter, so that the percentile cells are filled and count towards the
    // widths.
    tblResults->resizeColumnsToContents();
    // A long text must not make a column wider than half the table.
    const int widest = std::max(120, tblResults->viewport()->width() / 2);
    for (int c = 0; c < results->columnCount(); ++c) {
        // With a table area 700 pixels wide a column of 900 is cut to 350, while one of 80 stays
        // as it is. The limit does not fall below 120, even when the area is very narrow.
        tblResults->setColumnWidth(c, std::min(tblResults->columnWidth(c), widest));
    }
    Q_EMIT loadFinished();
}

// Reads and parses a test file into doc. On failure *problem gets a phrase that fits after a colon
// in a message; problem must not be null. Only format errors are caught here, and doc may be
// partly filled when false is returned.
bool LoadResultsTest(const QString& path, TestDocument& doc, QString* problem) {
    if (!LoadTestFile(doc, path)) {
        *problem = QStringLiteral("it cannot be read");
        return false;
    }
    try {
        ParseTest(doc);
    } catch (const FileFormatError& fatal) {
        *problem = fatal.message();
        return false;
    }
    return true;
}

// Puts a test into use for the score ranges, the answer values and the scale analysis. The file is
// read into a local document first, so a test that fails leaves the one in use untouched. The user
// is told of the failure here; callers need only the answer.
bool frmResults::useTest(const QString& testFile) {
    TestDocument doc;
    if (QString problem; !LoadResultsTest(testFile, doc, &problem)) {
        showFailure(
            QStringLiteral("The test %1 cannot be used for the score ranges: %2").arg(testFile, problem));
        return false;
    }
    bandsByHeader.clear();
    if (const ResultsTable* table = loaded.get()) {
        // Ranges are stored by header text, not by column number, and columns without ranges get
        // no entry. updateChart looks them up the same way, and a header not found gives an empty
        // list.
        for (const QString& header : table->headers) {
            const QList<ScoreBand> bands = BandsForHeader(doc, header);
            if (!bands.isEmpty()) {
                bandsByHeader.insert(header, bands);
            }
        }
    }
    rangesTest = testFile;
    lblTest->setText(QStringLiteral("Score ranges: %1 (%2)").arg(doc.TestTitle, testFile));
    // The document is moved into shared ownership only now, after its title was used for the
    // label; doc must not be read below this line.
    auto known = std::make_shared<TestDocument>(std::move(doc));
    test = known;
    // The column numbers found refer to loaded, so they hold only for this pair of test and
    // workbook and are looked up anew when either changes.
    itemColumns =
        loaded ? FindItemColumns(*loaded, *known, app.settings.QuestionPrefix, app.settings.QuestionSuffix)
               : QList<ItemColumn>();
    if (loaded) {
        rebuildTable();
        applyFilter();
    }
    return true;
}

// Collects the filter from the controls. A part whose control is disabled or not ticked is left at
// its default, so the text or date it still shows does not count.
ResultsFilter frmResults::currentFilter() const {
    ResultsFilter filter;
    if (chkFrom->isChecked() && chkFrom->isEnabled()) {
        filter.from = dtpFrom->date();
    }
    if (chkTo->isChecked() && chkTo->isEnabled()) {
        filter.to = dtpTo->date();
    }
    if (txtClient->isEnabled()) {
        filter.client = txtClient->text();
    }
    return filter;
}

// The percentiles are filled before the model gets the filter, because setFilter sorts the rows
// again, perhaps by a percentile column, and its reset makes the views read the cells anew. In the
// other order both would use the ranks of the previous filter.
void frmResults::applyFilter() {
    const ResultsFilter filter = currentFilter();
    if (derived) {
        fillPercentiles(FilteredRows(*derived, filter));
    }
    results->setFilter(filter);
}

// Derives the displayed table from loaded and gives it to the model. The percentile cells are not
// filled here and the figures are not brought up to date: each caller runs applyFilter next.
void frmResults::rebuildTable() {
    percentileColumns.clear();
    if (!loaded) {
        derived.reset();
        results->setTable(nullptr);
        return;
    }
    // Answers are shown as values when there is a test to give them, there are columns to change,
    // and the box is ticked; otherwise the table is a plain copy. It is a copy in either case,
    // since columns are added to it and loaded must stay as read.
    const bool values = test && !itemColumns.isEmpty() && chkItemValues->isChecked();
    auto table = std::make_shared<ResultsTable>(values ? TableWithItemValues(*loaded, *test, itemColumns)
                                                       : ResultsTable(*loaded));
    for (const int column : ScoreColumns(*loaded, test.get(), itemColumns)) {
        // The new column's number is the count of headers before it is added. With 12 columns and
        // scores in 3 and 7, the pairs are 12 with 3 and 13 with 7. The workbook's own columns
        // keep their numbers, which the rest of the window relies on.
        percentileColumns.append({int(table->headers.size()), column});
        table->headers.append(PercentileHeader(loaded->headers.at(column)));
        // Headers and kinds are parallel lists, so each new column must be added to both.
        table->kinds.append(ColumnKind::Number);
    }
    derived = table;
    // The figures wait for the filter, which follows.
    rebuilding = true;
    // The order chosen stays when the columns are shown otherwise.
    QHeaderView* header = tblResults->horizontalHeader();
    // The model forgets its sort column in setTable, so the choice is taken from the header and
    // set again afterwards. The rows are sorted once more when the filter is applied, which is
    // what puts a percentile column in its proper order.
    const int sorted = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    results->setTable(derived);
    rebuilding = false;
    if (sorted >= 0 && sorted < derived->columnCount()) {
        results->sort(sorted, order);
    } else {
        // The sort column may have been a percentile column that no longer exists; the arrow is
        // then removed, so that the header does not claim an order the rows do not have.
        header->setSortIndicator(-1, Qt::AscendingOrder);
    }
    const QSignalBlocker block(chkItemValues);
    chkItemValues->setEnabled(test && !itemColumns.isEmpty());
    // The chart's column is remembered by its text, as its place in the list can change when the
    // choices are filled again. If the text is gone, the default choice made by fillChartChoices
    // stands.
    const QString chosen = cboChartColumn->currentText();
    fillChartChoices();
    if (const int again = cboChartColumn->findText(chosen); again >= 0 && !chosen.isEmpty()) {
        cboChartColumn->setCurrentIndex(again);
    }
}

// Writes each score's percentile rank among the given rows into the column beside it in the pair.
// The cells change inside the table the model is showing, without any signal, so the caller must
// reset the model afterwards, as applyFilter does.
void frmResults::fillPercentiles(const QList<qsizetype>& rows) {
    for (const auto& [shown, score] : percentileColumns) {
        // Every row is cleared first, not just the given ones: a row that the new filter leaves
        // out would otherwise keep a rank from the earlier selection.
        for (qsizetype r = 0; r < derived->rowCount(); ++r) {
            derived->setCell(r, shown, CellValue());
        }
        const std::vector<std::optional<double>> ranks = PercentileRanks(*derived, score, rows);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The ranks run parallel to rows: rank i belongs to table row rows.at(i). A row
            // without a rank keeps the empty cell set above.
            if (const std::optional<double>& rank = ranks[size_t(i)]) {
                // To a tenth, as percentile ranks are read.
                derived->setCell(rows.at(i), shown, CellValue::Number(FixedFigure(*rank, 1).toDouble()));
            }
        }
    }
}

void frmResults::chkItemValues_Toggled(bool) {
    if (loaded) {
        rebuildTable();
        applyFilter();
    }
}

// Fills the scale table, or shows a note with the first reason why there is nothing to fill it
// with: no workbook, no test, no answer columns, no scale large enough. The checks go in this
// order because each later one needs what the earlier ones established.
void frmResults::updateScaleAnalysis() {
    tblScales->setRowCount(0);
    analysis = {};
    QString note;
    if (!loaded) {
        note = QStringLiteral("Open a results workbook to see the reliability of its scales.");
    } else if (!test) {
        note =
            QStringLiteral("The scales cannot be analysed without the test of these results: it gives each "
                           "answer's value and each question's sub-scale. Choose it with File > Choose "
                           "Test for Ranges… (Ctrl+T).");
    } else if (itemColumns.isEmpty()) {
        note = QStringLiteral(
            "This workbook has no answer columns, so its scales cannot be analysed. The export "
            "writes the answer chosen for each multiple-choice question when the test's "
            "option \"Multichoice Answers\" (under \"Include In Export\") is on; sessions "
            "exported from then on can be analysed.");
    } else {
        // Works from loaded and not from the displayed table, so the figures are the same whether
        // the answers are shown as values or as option numbers. The row numbers come from the
        // displayed table, so both tables must keep their rows in the same order.
        analysis = AnalyzeItems(*loaded, *test, itemColumns, results->shownRows());
        if (analysis.scales.isEmpty()) {
            note =
                QStringLiteral("No sub-scale of the test has two or more multiple-choice questions in this "
                               "workbook: a scale's reliability needs at least two.");
        }
    }
    if (!note.isEmpty()) {
        lblScaleNote->setText(note);
        stkScales->setCurrentWidget(lblScaleNote);
        return;
    }
    stkScales->setCurrentWidget(tblScales);
    const QColor low(255, 214, 204);
    const QString undefined = QStringLiteral(
        "Undefined: there are too few sessions, or the answers do not vary (everyone gave the same "
        "answer), so the figure cannot be worked out.");
    int row = 0;
    // Writes a cell in the current line; row is captured by reference, so advancing it moves the
    // following calls to the next line. The table widget takes ownership of the item.
    auto put = [&](int column, const QString& text, const QString& tip = {}, bool marked = false) {
        auto* item = new QTableWidgetItem(text);
        if (column > 0) {
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (!tip.isEmpty()) {
            item->setToolTip(tip);
        }
        if (marked) {
            item->setBackground(low);
            item->setForeground(QColor(128, 0, 0));
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        tblScales->setItem(row, column, item);
    };
    // A figure that could not be worked out gets the tip that explains this, in place of the usual
    // one.
    auto figure = [&](int column, const std::optional<double>& value, const QString& tip, bool marked) {
        put(column, ReliabilityFigure(value), value ? tip : undefined, marked);
    };
    qsizetype count = 0;
    for (const ScaleReliability& scale : analysis.scales) {
        // One line for the scale and one for each of its questions: two scales with five and three
        // questions need 6 + 4 = 10 lines. The lines must exist before they are filled, because
        // setItem does nothing for a row outside the table.
        count += 1 + scale.items.size();
    }
    tblScales->setRowCount(int(count));
    for (const ScaleReliability& scale : analysis.scales) {
        put(0, OneLine(scale.name), scale.name);
        // Needs the item that the first put has just created; the font is taken from it, so only
        // the weight changes.
        QFont bold = tblScales->item(row, 0)->font();
        bold.setBold(true);
        tblScales->item(row, 0)->setFont(bold);
        put(1, QString::number(scale.n),
            scale.incomplete > 0
                ? QStringLiteral("%1 used; %2 left out for an unanswered question of the scale")
                      .arg(SessionCount(scale.n), SessionCount(scale.incomplete))
                : QStringLiteral("%1 used").arg(SessionCount(scale.n)));
        // A scale's line ends here: the columns after alpha belong to single questions and stay
        // empty, just as the alpha column does in the questions' lines.
        figure(2, scale.alpha,
               AlphaIsLow(scale)
                   ? QStringLiteral("Below 0.7: the questions of this scale do not measure one "
                                    "thing consistently.")
                   : QStringLiteral("Cronbach's alpha: how consistently the questions measure the "
                                    "same thing (0 to 1)."),
               AlphaIsLow(scale));
        ++row;
        for (const ItemFigures& item : scale.items) {
            // The indentation marks the line as part of the scale above it. The header is trimmed
            // first, so that blanks of its own do not shift it.
            put(0, QStringLiteral("    ") + OneLine(item.header).trimmed(),
                QStringLiteral("Question %1 of the test").arg(item.question));
            put(1, QString::number(item.n));
            figure(3, item.mean, QStringLiteral("The average value of the answers"), false);
            figure(4, item.standardDeviation, QStringLiteral("The spread of the answers' values"), false);
            const bool negative = CorrelationIsNegative(item);
            figure(5, item.rDrop,
                   negative
                       ? QStringLiteral("Negative: this question runs against the rest of its scale. Should "
                                        "its options be valued the other way round (reverse-keyed)?")
                       : QStringLiteral("How well the question goes with the rest of its scale (-1 to 1)"),
                   negative);
            const bool raises = DeletionRaisesAlpha(scale, item);
            figure(6, item.alphaIfDeleted,
                   raises
                       ? QStringLiteral("Higher than the scale's alpha: the scale would be more consistent "
                                        "without this question.")
                       : QStringLiteral("The scale's alpha without this question"),
                   raises);
            ++row;
        }
    }
}

// Recomputes everything that depends on the rows shown: the summary, the status line, the chart
// and the scale analysis. It runs on each reset of the model, hence after every change of table or
// filter, except during a rebuild.
void frmResults::updateFigures() {
    const ResultsTable* table = results->table();
    tblSummary->setRowCount(0);
    if (!table) {
        lblStatus->setText(QString());
        // Without a table both are still called, to clear the old chart and to put the matching
        // note in place of the old scales.
        updateChart();
        updateScaleAnalysis();
        return;
    }
    QList<ColumnSummary> summaries = SummarizeColumns(*table, results->shownRows());
    // The percentile columns' own figures say nothing.
    const int own = loaded ? loaded->columnCount() : table->columnCount();
    // Percentile columns stand behind the workbook's own, so the column number alone tells them
    // apart: with 12 columns in the workbook, the summaries of columns 12 and up are dropped.
    summaries.erase(std::remove_if(summaries.begin(), summaries.end(),
                                   [own](const ColumnSummary& s) { return s.column >= own; }),
                    summaries.end());
    tblSummary->setRowCount(int(summaries.size()));
    for (int i = 0; i < summaries.size(); ++i) {
        const ColumnSummary& s = summaries.at(i);
        const QStringList cells = SummaryCells(s);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            if (c > 0) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else {
                item->setToolTip(s.header);
            }
            // Column 3 is the standard deviation. It is missing although there are values when
            // there is just one, and the tip says so; a column without values gets no tip.
            if (c == 3 && !s.statistics.standardDeviation && s.statistics.count > 0) {
                item->setToolTip(QStringLiteral("A single session has no standard deviation."));
            }
            if (c == 6 && s.leftOut > 0) {
                item->setToolTip(QStringLiteral("Cells of this column that hold no number (such as \"n/a\") "
                                                "and are not part of its figures"));
            }
            tblSummary->setItem(i, c, item);
        }
    }
    const QString described = FilterDescription(currentFilter());
    // Counts the rows that pass the filter against all rows of the table, and adds the filter in
    // words when one is set.
    lblStatus->setText(
        QStringLiteral("Showing %1 of %2").arg(results->rowCount()).arg(SessionCount(table->rowCount())) +
        (described.isEmpty() ? QString() : QStringLiteral(" (") + described + u')'));
    updateChart();
    updateScaleAnalysis();
}

void frmResults::fillChartChoices() {
    // Clearing and refilling the list changes its current index several times; without the blocker
    // each change would redraw the chart from a half-filled list. The caller sees to the redraw.
    const QSignalBlocker block(cboChartColumn);
    cboChartColumn->clear();
    const ResultsTable* table = results->table();
    if (!table) {
        return;
    }
    const int own = loaded ? loaded->columnCount() : table->columnCount();
    for (int c = 0; c < own; ++c) {
        if (table->kinds.value(c) == ColumnKind::Number) {
            // The table's column number is stored with the entry, because columns without numbers
            // are skipped. If columns 0 and 1 hold date and client and 2 the total, entry 0 stands
            // for column 2.
            cboChartColumn->addItem(OneLine(table->headers.at(c)), c);
        }
    }
    // The total is the first choice when it is in the list, otherwise the first entry. In an empty
    // list the index stays -1, which updateChart checks for.
    const int total = cboChartColumn->findData(table->totalColumn);
    cboChartColumn->setCurrentIndex(total >= 0 ? total : 0);
}

// Builds the chart of the chosen column from the rows shown. When there is no table or no numeric
// column, the chart stays empty and is still passed on, which clears the picture.
void frmResults::updateChart() {
    HistogramChart chart;
    const ResultsTable* table = results->table();
    if (table && cboChartColumn->currentIndex() >= 0) {
        const int column = cboChartColumn->currentData().toInt();
        const QString header = table->headers.value(column);
        const QList<double> values = ColumnValues(*table, column, results->shownRows());
        chart.bands = bandsByHeader.value(header);
        std::optional<double> low;
        std::optional<double> high;
        // Stretches the axis to cover all the score ranges, even where no session scored. Ranges
        // of 0 to 10 and 11 to 20 give 0 and 20. A range may name its ends in either order, hence
        // the inner min and max. Without ranges both limits stay unset.
        for (const ScoreBand& band : chart.bands) {
            low = std::min(low.value_or(double(band.low)), double(std::min(band.low, band.high)));
            high = std::max(high.value_or(double(band.high)), double(std::max(band.low, band.high)));
        }
        chart.histogram = ComputeHistogram(values, 40, low, high);
        const QString name = OneLine(header);
        chart.title = table->title.isEmpty() ? name : OneLine(table->title) + QStringLiteral(": ") + name;
        // A saved chart says which sessions it counts.
        const QString described = FilterDescription(currentFilter());
        // The count is that of the values drawn, which need not be the number of rows shown.
        chart.caption = QStringLiteral("%1 (%2%3)")
                            .arg(name, SessionCount(values.size()),
                                 described.isEmpty() ? QString() : QStringLiteral("; ") + described);
    }
    picHistogram->setChart(chart);
}

// The message is shown through the platform object with this window as its parent.
void frmResults::showFailure(const QString& text) {
    app.platform.message(MessageRequest{text, {}, MessageButtons::Ok, MessageIcon::Exclamation}, this);
}

void frmResults::mnuOpen_Click() {
    FileChooserRequest request;
    request.title = QStringLiteral("Open Results Workbook");
    request.filter = FilterText();
    // Starts in the current workbook's folder, or in the default directory when no workbook was
    // opened yet. A cancelled dialog gives no value and changes nothing.
    request.folder = path.isEmpty() ? app.settings.DefaultDirectory : QFileInfo(path).absolutePath();
    if (const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this)) {
        openWorkbook(*chosen);
    }
}

void frmResults::mnuChooseTest_Click() {
    FileChooserRequest request;
    request.title = QStringLiteral("Choose the Test of These Results");
    request.filter = QStringLiteral("Tests (*.qvr)|*.qvr");
    request.folder = path.isEmpty() ? app.settings.DefaultDirectory : QFileInfo(path).absolutePath();
    if (const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this)) {
        // The answer is not needed: useTest reports a failure itself and leaves the test in use as
        // it was.
        useTest(*chosen);
    }
}

// Exports what the window shows: the derived table with its percentile columns, and the rows that
// pass the filter in their present order.
void frmResults::mnuExportCsv_Click() {
    const ResultsTable* table = results->table();
    if (!table) {
        showFailure(QStringLiteral("There is no table to export: open a results workbook first."));
        return;
    }
    FileChooserRequest request;
    request.title = QStringLiteral("Export Table as CSV");
    request.filter = QStringLiteral("CSV files (*.csv)|*.csv");
    request.defaultExtension = QStringLiteral("csv");
    // completeBaseName removes just the last suffix, so "group.a.xlsx" becomes "group.a". The
    // filter adds its part to the name, so that exports of different selections get different
    // suggestions.
    request.fileName =
        QFileInfo(path).completeBaseName() + FilterFileNamePart(currentFilter()) + QStringLiteral(".csv");
    request.folder = QFileInfo(path).absolutePath();
    request.overwritePrompt = true;
    const std::optional<QString> chosen = app.platform.chooseFileToSave(request, this);
    if (!chosen) {
        return;
    }
    // The file is written atomically, so a failed export does not leave half a table under the
    // chosen name.
    if (const SaveResult saved = SaveFileAtomically(*chosen, ResultsCsv(*table, results->shownRows()));
        !saved) {
        showFailure(QStringLiteral("The table could not be saved as %1: %2").arg(*chosen, saved.reason));
        return;
    }
    lblStatus->setText(QStringLiteral("%1 saved as %2").arg(SessionCount(results->rowCount()), *chosen));
}

// Saves the chart last handed to the view, so the column and the filter are those on the screen. A
// table must be loaded, though the chart itself may be empty when no column holds numbers.
void frmResults::mnuSaveChart_Click() {
    if (!results->table()) {
        showFailure(QStringLiteral("There is no chart to save: open a results workbook first."));
        return;
    }
    FileChooserRequest request;
    request.title = QStringLiteral("Save Chart");
    request.filter = QStringLiteral("PNG image (*.png)|*.png|PDF document (*.pdf)|*.pdf");
    request.defaultExtension = QStringLiteral("png");
    request.fileName = QFileInfo(path).completeBaseName() + QStringLiteral(" chart") +
                       FilterFileNamePart(currentFilter()) + QStringLiteral(".png");
    request.folder = path.isEmpty() ? app.settings.DefaultDirectory : QFileInfo(path).absolutePath();
    request.overwritePrompt = true;
    const std::optional<QString> chosen = app.platform.chooseFileToSave(request, this);
    if (!chosen) {
        return;
    }
    // The page size is taken from the system's locale.
    const SaveResult saved =
        SaveHistogram(*chosen, picHistogram->chart(), PageSizeForLocale(QLocale::system()));
    if (!saved) {
        showFailure(QStringLiteral("The chart could not be saved as %1: %2").arg(*chosen, saved.reason));
        return;
    }
    lblStatus->setText(QStringLiteral("Chart saved as %1").arg(*chosen));
}

void frmResults::mnuClose_Click() {
    close();
}

} // namespace quillet
