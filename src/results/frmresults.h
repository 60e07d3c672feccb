// The results overview: a results workbook's sessions in a sortable table,
// filtered by date and client, with the figures of every number column and
// a histogram of a chosen score over the test's ranges. The workbook is read
// on a worker thread; the window stays live and shows the progress.
#pragma once

#include "core/itemanalysis.h"
#include "core/resultschart.h"
#include "core/resultstable.h"
#include "document/testdocument.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QThread;

namespace quillet {

struct AppState;

// The shown sessions of a results table: the filtered rows in the chosen order.
class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setTable(std::shared_ptr<const ResultsTable> table);
    void setFilter(const ResultsFilter& filter);
    const ResultsTable* table() const { return data_.get(); }
    // Indexes into the table's rows, in the order shown.
    const QList<qsizetype>& shownRows() const { return shown; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void refilter();

    std::shared_ptr<const ResultsTable> data_;
    ResultsFilter filter;
    QList<qsizetype> shown;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
};

// The histogram, drawn by PaintHistogram.
class HistogramView : public QWidget {
    Q_OBJECT
public:
    explicit HistogramView(QWidget* parent = nullptr);
    void setChart(const HistogramChart& chart);
    const HistogramChart& chart() const { return shown; }
    QSize sizeHint() const override { return {520, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistogramChart shown;
};

// Reads and parses the test whose answers or ranges the overview uses; false,
// with *problem the reason in words, when it cannot be read or is malformed.
bool LoadResultsTest(const QString& path, TestDocument& doc, QString* problem);

class frmResults : public QMainWindow {
    Q_OBJECT
public:
    explicit frmResults(AppState& app, QWidget* parent = nullptr);
    ~frmResults() override;

    // The size the window opens at on a screen whose free area is available:
    // room for at least 25 rows of the table on a 1280 x 800 screen.
    static QSize OpeningSize(const QRect& available);

    // Starts reading the workbook at path; the window shows it when done.
    void openWorkbook(const QString& path);
    // Takes the score ranges from the test at path; false (after a message)
    // when it cannot be read.
    bool useTest(const QString& path);

    bool loading() const { return worker != nullptr; }
    const ResultsModel& model() const { return *results; }
    QString workbookPath() const { return path; }
    QString testPath() const { return rangesTest; }

    void mnuOpen_Click();
    void mnuChooseTest_Click();
    void mnuExportCsv_Click();
    void mnuSaveChart_Click();
    void mnuClose_Click();
    // Stops the load under way (the Cancel button beside the progress bar).
    void btnCancelLoad_Click();
    // The filter the window's controls set.
    ResultsFilter currentFilter() const;
    // Shows the answer columns as the options' values (true) or as the
    // numbers of the options chosen, as the workbook holds them.
    void chkItemValues_Toggled(bool values);
    // The reliability of the sub-scales over the sessions shown.
    const ItemAnalysis& scaleAnalysis() const { return analysis; }
    // The table shown: the workbook's, its answer columns in values when so
    // chosen, followed by the percentile columns.
    const ResultsTable* shownTable() const { return derived.get(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

Q_SIGNALS:
    // A load ended: shown, failed or cancelled.
    void loadFinished();

private:
    void startLoad(const QString& workbook);
    void loadProgress(int load, qsizetype done, double fraction);
    void loadDone(int load, std::shared_ptr<ResultsLoad> result, QString foundTest);
    void applyFilter();
    void updateFigures();
    void updateChart();
    void fillChartChoices();
    void showFailure(const QString& text);
    // Makes the shown table from the workbook's: answer columns in values or
    // option numbers, the percentile columns appended.
    void rebuildTable();
    // The percentile ranks of the sessions shown, written into their columns.
    void fillPercentiles(const QList<qsizetype>& rows);
    void updateScaleAnalysis();

    AppState& app;
    QString path;
    // The workbook whose table is shown, and its heading: what a stopped
    // load goes back to.
    QString shownPath;
    QString shownHeading;
    QString rangesTest;
    QHash<QString, QList<ScoreBand>> bandsByHeader;

    ResultsModel* results = nullptr;
    QTableView* tblResults = nullptr;
    QTableWidget* tblSummary = nullptr;
    HistogramView* picHistogram = nullptr;
    QTabWidget* tabSide = nullptr;
    QStackedWidget* stkScales = nullptr;
    QTableWidget* tblScales = nullptr;
    QLabel* lblScaleNote = nullptr;
    QCheckBox* chkItemValues = nullptr;
    QComboBox* cboChartColumn = nullptr;
    QCheckBox* chkFrom = nullptr;
    QDateEdit* dtpFrom = nullptr;
    QCheckBox* chkTo = nullptr;
    QDateEdit* dtpTo = nullptr;
    QLineEdit* txtClient = nullptr;
    QLabel* lblWorkbook = nullptr;
    QLabel* lblTest = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* prgLoad = nullptr;
    QPushButton* btnCancelLoad = nullptr;

    // The table as the workbook holds it, and the one shown.
    std::shared_ptr<const ResultsTable> loaded;
    std::shared_ptr<ResultsTable> derived;
    // The test of the results, when one is known.
    std::shared_ptr<const TestDocument> test;
    QList<ItemColumn> itemColumns;
    // Per percentile column of the shown table: the score column it ranks.
    QList<std::pair<int, int>> percentileColumns; // (shown column, score column)
    ItemAnalysis analysis;
    // While the shown table is being remade, before the filter is applied.
    bool rebuilding = false;

    QThread* worker = nullptr;
    int generation = 0; // the number of the latest load
    std::shared_ptr<std::atomic<bool>> cancel;
};

} // namespace quillet
