#include "results/frmresults.h"

#include "core/appstate.h"
#include "core/pdfreport.h"
#include "document/testreader.h"
#include "platform/platform.h"
#include "results/importresults.h"
#include "ui/centre.h"
#include "ui/help.h"
#include "workbook/workbookooxml.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace quillet {

// ---- the table model --------------------------------------------------------

void ResultsModel::setTable(std::shared_ptr<const ResultsTable> table) {
    beginResetModel();
    data_ = std::move(table);
    sortColumn = -1;
    refilter();
    endResetModel();
}

void ResultsModel::setFilter(const ResultsFilter& newFilter) {
    beginResetModel();
    filter = newFilter;
    refilter();
    endResetModel();
}

void ResultsModel::refilter() {
    shown = data_ ? FilteredRows(*data_, filter) : QList<qsizetype>();
    if (sortColumn >= 0) {
        sort(sortColumn, sortOrder);
    }
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !data_ ? 0 : data_->columnCount();
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!data_ || !index.isValid() || index.row() >= shown.size()) {
        return {};
    }
    const CellValue& cell = data_->rows.at(shown.at(index.row())).at(index.column());
    if (role == Qt::DisplayRole) {
        if (cell.kind == CellValue::Kind::Date) {
            return QLocale().toString(cell.date, QLocale::ShortFormat);
        }
        return cell.toString();
    }
    if (role == Qt::TextAlignmentRole && cell.kind == CellValue::Kind::Number) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !data_) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        return data_->headers.value(section);
    }
    return section + 1;
}

namespace {

// Orders cells of one column: empty cells last, numbers by value, dates by
// day, everything else as text without regard to letter case.
int CompareCells(const CellValue& a, const CellValue& b) {
    if (a.isEmpty() || b.isEmpty()) {
        return int(a.isEmpty()) - int(b.isEmpty());
    }
    if (a.kind == CellValue::Kind::Number && b.kind == CellValue::Kind::Number) {
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    }
    if (a.kind == CellValue::Kind::Date && b.kind == CellValue::Kind::Date) {
        return a.date < b.date ? -1 : (a.date > b.date ? 1 : 0);
    }
    if (a.kind == CellValue::Kind::Number || b.kind == CellValue::Kind::Number) {
        // Numbers before texts in a mixed column.
        if (a.kind != b.kind) {
            return a.kind == CellValue::Kind::Number ? -1 : 1;
        }
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

} // namespace

void ResultsModel::sort(int column, Qt::SortOrder order) {
    if (!data_ || column < 0 || column >= data_->columnCount()) {
        return;
    }
    Q_EMIT layoutAboutToBeChanged();
    sortColumn = column;
    sortOrder = order;
    const auto& rows = data_->rows;
    std::stable_sort(shown.begin(), shown.end(), [&](qsizetype x, qsizetype y) {
        const CellValue& a = rows.at(x).at(column);
        const CellValue& b = rows.at(y).at(column);
        // Empty cells stay last in either order.
        if (a.isEmpty() != b.isEmpty()) {
            return b.isEmpty();
        }
        const int c = CompareCells(a, b);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    Q_EMIT layoutChanged();
}

// ---- the histogram ----------------------------------------------------------

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 200);
}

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

QString FilterText() {
    return QStringLiteral("Results workbooks (*.exl *.xlsx)|*.exl;*.xlsx|All files (*)|*");
}

} // namespace

frmResults::frmResults(AppState& app, QWidget* parent, EngineFactory engineFactory)
    : QMainWindow(parent), app(app), engines(std::move(engineFactory)) {
    setObjectName(QStringLiteral("frmResults"));
    setWindowTitle(QStringLiteral("Results"));
    if (!engines) {
        engines = [] { return std::make_unique<OoxmlWorkbookEngine>(); };
    }

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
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
    layout->addWidget(lblWorkbook);
    lblTest = new QLabel(QStringLiteral("Score ranges: no test found beside the workbook"), central);
    lblTest->setObjectName(QStringLiteral("lblTest"));
    lblTest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblTest);

    auto* filters = new QHBoxLayout();
    chkFrom = new QCheckBox(QStringLiteral("&From"), central);
    chkFrom->setObjectName(QStringLiteral("chkFrom"));
    dtpFrom = new QDateEdit(central);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpFrom->setCalendarPopup(true);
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

    auto* split = new QSplitter(Qt::Vertical, central);
    tblResults = new QTableView(split);
    tblResults->setObjectName(QStringLiteral("tblResults"));
    results = new ResultsModel(this);
    tblResults->setModel(results);
    tblResults->setSortingEnabled(true);
    tblResults->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tblResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblResults->setAlternatingRowColors(true);
    tblResults->verticalHeader()->setDefaultSectionSize(tblResults->fontMetrics().height() + 6);

    auto* lower = new QWidget(split);
    auto* lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    tblSummary = new QTableWidget(0, 6, lower);
    tblSummary->setObjectName(QStringLiteral("tblSummary"));
    tblSummary->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("Count"),
                                           QStringLiteral("Mean"), QStringLiteral("SD"),
                                           QStringLiteral("Min"), QStringLiteral("Max")});
    tblSummary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblSummary->verticalHeader()->hide();
    tblSummary->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lowerLayout->addWidget(tblSummary, 2);
    auto* chartSide = new QVBoxLayout();
    auto* chooser = new QHBoxLayout();
    auto* chartLabel = new QLabel(QStringLiteral("&Histogram of"), lower);
    cboChartColumn = new QComboBox(lower);
    cboChartColumn->setObjectName(QStringLiteral("cboChartColumn"));
    cboChartColumn->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    chartLabel->setBuddy(cboChartColumn);
    chooser->addWidget(chartLabel);
    chooser->addWidget(cboChartColumn, 1);
    chartSide->addLayout(chooser);
    picHistogram = new HistogramView(lower);
    picHistogram->setObjectName(QStringLiteral("picHistogram"));
    chartSide->addWidget(picHistogram, 1);
    lowerLayout->addLayout(chartSide, 3);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    auto* statusRow = new QHBoxLayout();
    lblStatus = new QLabel(central);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    prgLoad = new QProgressBar(central);
    prgLoad->setObjectName(QStringLiteral("prgLoad"));
    prgLoad->setVisible(false);
    statusRow->addWidget(lblStatus, 1);
    statusRow->addWidget(prgLoad);
    layout->addLayout(statusRow);
    setCentralWidget(central);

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
    connect(cboChartColumn, &QComboBox::currentIndexChanged, this, [this] { updateChart(); });
    connect(results, &QAbstractItemModel::modelReset, this, [this] { updateFigures(); });

    InstallHelpKey(*this, app.platform, HelpTopic::Results);
    resize(1000, 720);
    CentreOnScreen(*this);
}

frmResults::~frmResults() {
    if (worker) {
        cancel->store(true);
        worker->wait();
        delete worker;
    }
}

void frmResults::openWorkbook(const QString& workbook) {
    startLoad(QFileInfo(workbook).absoluteFilePath());
}

void frmResults::startLoad(const QString& workbook) {
    if (worker) {
        cancel->store(true);
        worker->wait();
        delete worker;
        worker = nullptr;
    }
    path = workbook;
    lblWorkbook->setText(QFileInfo(workbook).fileName());
    lblStatus->setText(QStringLiteral("Reading %1…").arg(workbook));
    prgLoad->setRange(0, 0); // the package is read before its rows can be counted
    prgLoad->setVisible(true);
    cancel = std::make_shared<std::atomic<bool>>(false);
    auto stop = cancel;
    EngineFactory make = engines;
    // A load started later makes the reports of this one stale.
    const int load = ++generation;
    worker = QThread::create([this, workbook, stop, make, load] {
        std::unique_ptr<WorkbookEngine> engine = make();
        auto result = std::make_shared<ResultsLoad>(
            ReadResultsWorkbook(*engine, workbook, [this, stop, load](qsizetype done, qsizetype expected) {
                if (stop->load()) {
                    return false;
                }
                QMetaObject::invokeMethod(
                    this, [this, load, done, expected] { loadProgress(load, done, expected); },
                    Qt::QueuedConnection);
                return true;
            }));
        engine->quit();
        QString found;
        if (!result->failure.failed() && !result->cancelled && !stop->load()) {
            found = FindTestBesideWorkbook(workbook, result->table.title);
        }
        QMetaObject::invokeMethod(
            this, [this, load, result, found] { loadDone(load, result, found); }, Qt::QueuedConnection);
    });
    worker->start();
}

void frmResults::loadProgress(int load, qsizetype done, qsizetype expected) {
    if (!worker || load != generation) {
        return;
    }
    // Progress bars count in int; a workbook has at most about a million rows.
    prgLoad->setRange(0, int(std::max<qsizetype>(1, expected)));
    prgLoad->setValue(int(std::min(done, expected)));
    lblStatus->setText(QStringLiteral("Reading %1: %2 of %3 sessions").arg(path).arg(done).arg(expected));
}

void frmResults::loadDone(int loadNumber, std::shared_ptr<ResultsLoad> load, QString foundTest) {
    if (loadNumber != generation) {
        return; // a load that was replaced by a later one
    }
    if (worker) {
        worker->wait();
        delete worker;
        worker = nullptr;
    }
    prgLoad->setVisible(false);
    if (load->cancelled) {
        lblStatus->setText(QStringLiteral("Reading %1 was stopped.").arg(path));
        Q_EMIT loadFinished();
        return;
    }
    if (load->failure.failed()) {
        const QString text =
            QStringLiteral("The workbook %1 cannot be read: %2").arg(path, load->failure.description);
        results->setTable(nullptr);
        fillChartChoices();
        lblStatus->setText(text);
        showFailure(text);
        Q_EMIT loadFinished();
        return;
    }
    auto table = std::make_shared<ResultsTable>(std::move(load->table));
    lblWorkbook->setText(table->title.isEmpty()
                             ? QFileInfo(path).fileName()
                             : table->title + QStringLiteral(" — ") + QFileInfo(path).fileName());
    setWindowTitle(QStringLiteral("Results - ") + QFileInfo(path).fileName());

    // The date filter starts at the first and last day in the workbook.
    QDate first;
    QDate last;
    if (table->dateColumn >= 0) {
        for (const QList<CellValue>& row : table->rows) {
            const CellValue& cell = row.at(table->dateColumn);
            if (cell.kind == CellValue::Kind::Date) {
                first = first.isValid() ? std::min(first, cell.date) : cell.date;
                last = last.isValid() ? std::max(last, cell.date) : cell.date;
            }
        }
    }
    const QSignalBlocker blockFrom(dtpFrom);
    const QSignalBlocker blockTo(dtpTo);
    dtpFrom->setDate(first.isValid() ? first : QDate::currentDate());
    dtpTo->setDate(last.isValid() ? last : QDate::currentDate());
    const bool dates = table->dateColumn >= 0;
    chkFrom->setEnabled(dates);
    chkTo->setEnabled(dates);
    txtClient->setEnabled(table->clientColumn >= 0);

    bandsByHeader.clear();
    rangesTest.clear();
    lblTest->setText(QStringLiteral("Score ranges: no test found beside the workbook"));
    results->setTable(table);
    tblResults->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    fillChartChoices();
    if (!foundTest.isEmpty()) {
        useTest(foundTest);
    }
    applyFilter();
    tblResults->resizeColumnsToContents();
    Q_EMIT loadFinished();
}

bool frmResults::useTest(const QString& testFile) {
    TestDocument doc;
    QString problem;
    if (!LoadTestFile(doc, testFile)) {
        problem = QStringLiteral("it cannot be read");
    } else {
        try {
            ParseTest(doc);
        } catch (const FileFormatError& fatal) {
            problem = fatal.message();
        }
    }
    if (!problem.isEmpty()) {
        showFailure(
            QStringLiteral("The test %1 cannot be used for the score ranges: %2").arg(testFile, problem));
        return false;
    }
    bandsByHeader.clear();
    if (const ResultsTable* table = results->table()) {
        for (const QString& header : table->headers) {
            const QList<ScoreBand> bands = BandsForHeader(doc, header);
            if (!bands.isEmpty()) {
                bandsByHeader.insert(header, bands);
            }
        }
    }
    rangesTest = testFile;
    lblTest->setText(QStringLiteral("Score ranges: %1 (%2)").arg(doc.TestTitle, testFile));
    updateChart();
    return true;
}

void frmResults::applyFilter() {
    ResultsFilter filter;
    if (chkFrom->isChecked() && chkFrom->isEnabled()) {
        filter.from = dtpFrom->date();
    }
    if (chkTo->isChecked() && chkTo->isEnabled()) {
        filter.to = dtpTo->date();
    }
    filter.client = txtClient->text();
    results->setFilter(filter);
}

void frmResults::updateFigures() {
    const ResultsTable* table = results->table();
    tblSummary->setRowCount(0);
    if (!table) {
        lblStatus->setText(QString());
        updateChart();
        return;
    }
    const QList<ColumnSummary> summaries = SummarizeColumns(*table, results->shownRows());
    tblSummary->setRowCount(int(summaries.size()));
    for (int i = 0; i < summaries.size(); ++i) {
        const ColumnSummary& s = summaries.at(i);
        const ColumnStatistics& f = s.statistics;
        const bool any = f.count > 0;
        const QStringList cells = {s.header,
                                   QString::number(f.count),
                                   any ? QString::number(f.mean, 'f', 2) : QString(),
                                   any ? QString::number(f.standardDeviation, 'f', 2) : QString(),
                                   any ? FormatFigure(f.minimum) : QString(),
                                   any ? FormatFigure(f.maximum) : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            if (c > 0) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            tblSummary->setItem(i, c, item);
        }
    }
    lblStatus->setText(
        QStringLiteral("Showing %1 of %2 sessions").arg(results->rowCount()).arg(table->rowCount()));
    updateChart();
}

void frmResults::fillChartChoices() {
    const QSignalBlocker block(cboChartColumn);
    cboChartColumn->clear();
    const ResultsTable* table = results->table();
    if (!table) {
        return;
    }
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->kinds.value(c) == ColumnKind::Number) {
            cboChartColumn->addItem(table->headers.at(c), c);
        }
    }
    const int total = cboChartColumn->findData(table->totalColumn);
    cboChartColumn->setCurrentIndex(total >= 0 ? total : 0);
}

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
        for (const ScoreBand& band : chart.bands) {
            low = std::min(low.value_or(double(band.low)), double(std::min(band.low, band.high)));
            high = std::max(high.value_or(double(band.high)), double(std::max(band.low, band.high)));
        }
        chart.histogram = ComputeHistogram(values, 40, low, high);
        chart.title = table->title.isEmpty() ? header : table->title + QStringLiteral(": ") + header;
        chart.caption = QStringLiteral("%1 (%2 sessions)").arg(header).arg(values.size());
    }
    picHistogram->setChart(chart);
}

void frmResults::showFailure(const QString& text) {
    app.platform.message(MessageRequest{text, {}, MessageButtons::Ok, MessageIcon::Exclamation}, this);
}

void frmResults::mnuOpen_Click() {
    FileChooserRequest request;
    request.title = QStringLiteral("Open Results Workbook");
    request.filter = FilterText();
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
        useTest(*chosen);
    }
}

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
    request.fileName = QFileInfo(path).completeBaseName() + QStringLiteral(".csv");
    request.folder = QFileInfo(path).absolutePath();
    request.overwritePrompt = true;
    const std::optional<QString> chosen = app.platform.chooseFileToSave(request, this);
    if (!chosen) {
        return;
    }
    if (const SaveResult saved = SaveFileAtomically(*chosen, ResultsCsv(*table, results->shownRows()));
        !saved) {
        showFailure(QStringLiteral("The table could not be saved as %1: %2").arg(*chosen, saved.reason));
        return;
    }
    lblStatus->setText(QStringLiteral("%1 sessions saved as %2").arg(results->rowCount()).arg(*chosen));
}

void frmResults::mnuSaveChart_Click() {
    if (!results->table()) {
        showFailure(QStringLiteral("There is no chart to save: open a results workbook first."));
        return;
    }
    FileChooserRequest request;
    request.title = QStringLiteral("Save Chart");
    request.filter = QStringLiteral("PNG image (*.png)|*.png|PDF document (*.pdf)|*.pdf");
    request.defaultExtension = QStringLiteral("png");
    request.fileName = QFileInfo(path).completeBaseName() + QStringLiteral(" chart.png");
    request.folder = path.isEmpty() ? app.settings.DefaultDirectory : QFileInfo(path).absolutePath();
    request.overwritePrompt = true;
    const std::optional<QString> chosen = app.platform.chooseFileToSave(request, this);
    if (!chosen) {
        return;
    }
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
