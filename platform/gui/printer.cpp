/*
 * Runs a print job: picks the device, gives the printout its page metrics, settles the page range,
 * with a print dialog if wanted, then prints page by page while a small dialog offers to cancel.
 * One QPrinter is made on first use and kept in printer_, so a device accepted in setup carries
 * over to later jobs. Both setup and print start with choose_device, which creates it. An output
 * file named in the environment overrides the device and suppresses the print dialogs.
 */
#include "platform/gui/printer.h"

#include "platform/cp437.h"
#include "platform/gui/device_context_impl.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/message_box.h"
#include "platform/gui/printout.h"
#include "platform/gui/translated_text.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>
#include <cstdlib>

namespace {

constexpr int printer_dpi = 300;

QString qstr(std::string_view cp437) {
    return QString::fromStdString(utf8_from_cp437(cp437));
}

// BRIMVIEW_PRINT_TO names a PDF file that every print goes to, with no dialogs.
QString print_to_file() {
    // Unset and empty both give an empty string, which the callers take as no override.
    const char* v = std::getenv("BRIMVIEW_PRINT_TO");
    return v && *v ? QString::fromLocal8Bit(v) : QString();
}

// A PDF file in the working directory named after the job, never one that exists already.
QString free_pdf_name(const std::string& title) {
    // A job "A/B" gives "A_B.pdf", then "A_B (2).pdf" when the first exists. The slash is replaced
    // because it would otherwise separate a directory from the file name.
    QString base = qstr(title).trimmed();
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (base.isEmpty())
        base = QStringLiteral("Brimview");
    QDir dir = QDir::current();
    QString name = dir.filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = dir.filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
    return name;
}

// The abort dialog: shown while the pages print; Cancel stops the job after the page that is
// printing.
class AbortDialog : public QDialog {
  public:
    AbortDialog(QWidget* parent, const QString& title, const QString& device) : QDialog(parent) {
        setObjectName(QStringLiteral("AbortDialog"));
        setWindowTitle(QCoreApplication::translate("Printer", "Printing"));
        auto* layout = new QVBoxLayout(this);
        auto* what = new QLabel(
            QCoreApplication::translate("Printer", "Printing \"%1\"\non %2").arg(title, device),
            this);
        // The title may hold a directory's name: plain, so "<h1>" shows as written.
        what->setTextFormat(Qt::PlainText);
        page_ = new QLabel(this);
        auto* cancel = new QPushButton(QCoreApplication::translate("Printer", "Cancel"), this);
        cancel->setObjectName(QStringLiteral("AbortCancel"));
        layout->addWidget(what);
        layout->addWidget(page_);
        layout->addWidget(cancel);
        // The click only sets a flag. The page loop in print reads it after each page, once
        // processEvents has delivered the click.
        connect(cancel, &QPushButton::clicked, this, [this] { aborted_ = true; });
    }
    void set_page(int page) {
        page_->setText(QCoreApplication::translate("Printer", "Page %1").arg(page));
    }
    bool aborted() const { return aborted_; }

  protected:
    // Closing the window counts as Cancel.
    void closeEvent(QCloseEvent* e) override {
        aborted_ = true;
        QDialog::closeEvent(e);
    }

  private:
    QLabel* page_ = nullptr;
    bool aborted_ = false;
};

} // namespace

Printer::Printer() = default;
Printer::~Printer() = default;

// Order of precedence: the file from the environment, the device accepted in setup, the system's
// default printer, and last a new PDF file named after the title. Until a setup is accepted the
// choice is made afresh on each call, so a changed default printer is picked up.
void Printer::choose_device(const std::string& title) {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setResolution(printer_dpi);
        printer_->setFullPage(false);
    }
    QString file = print_to_file();
    if (!file.isEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(file);
        return;
    }
    if (chosen_by_user_)
        return;
    QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull()) {
        printer_->setOutputFormat(QPrinter::NativeFormat);
        printer_->setPrinterName(def.printerName());
    } else {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(free_pdf_name(title.empty() ? "Brimview" : title));
    }
}

// Empty until choose_device has made the printer; then the output path for PDF, otherwise the
// printer's name, in UTF-8.
std::string Printer::device_name() const {
    if (!printer_)
        return {};
    if (printer_->outputFormat() == QPrinter::PdfFormat)
        return printer_->outputFileName().toStdString();
    return printer_->printerName().toStdString();
}

void Printer::setup(QWidget* parent) {
    choose_device("Brimview");
    if (!print_to_file().isEmpty())
        return; // answered with its defaults
    // The dialog works on printer_ itself, so an accepted choice is stored there, and
    // chosen_by_user_ keeps choose_device from replacing it. Cancelling leaves the flag as it was,
    // so an earlier acceptance still holds.
    QPrintDialog dialog(printer_.get(), parent ? parent->window() : nullptr);
    dialog.setWindowTitle(QCoreApplication::translate("Printer", "Print Setup"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() == QDialog::Accepted)
        chosen_by_user_ = true;
}

// True only when the page loop ended without cancellation or a device error. A cancelled dialog or
// job returns false silently; a device that cannot start or fails between pages also shows a
// message.
bool Printer::print(QWidget* parent, Printout& printout) {
    // How the job ended.
    enum class Outcome { printed, cancelled, device_failed };
    Outcome outcome = Outcome::printed;
    choose_device(printout.title());
    QPrinter& pr = *printer_;
    const bool unattended = !print_to_file().isEmpty();
    pr.setDocName(qstr(printout.title()));
    pr.setCreator(QStringLiteral("Brimview"));
    // The QPrinter outlives the job, so the resolution and page range left by an earlier job or
    // dialog are set again here.
    pr.setResolution(printer_dpi);
    pr.setPrintRange(QPrinter::AllPages);

    // The context is an information context until the job starts; the printout reads its
    // metrics in set_print_params.
    auto impl = std::make_unique<DeviceContext::Impl>();
    impl->kind = DeviceContext::Impl::Kind::printer;
    // A printer that cannot do 300 dots per inch keeps its own resolution; the default font
    // follows it.
    impl->dpi = pr.resolution() > 0 ? pr.resolution() : printer_dpi;
    impl->device = &pr;
    impl->default_font = printer_default_font();
    DeviceContext dc(std::move(impl));
    Size page{pr.width(), pr.height()};
    // Comes before get_dialog_info, so the printout knows the page size when it is asked for its
    // page range.
    printout.set_print_params(&dc, page);

    int min_page = 1, max_page = 1, from_page = 1, to_page = 1;
    bool want_dialog = printout.get_dialog_info(min_page, max_page, from_page, to_page);
    if (max_page <= 0)
        max_page = INT_MAX / 2; // unknown: the printout's has_next_page ends the job
    min_page = std::max(1, min_page);
    // The end never falls before the start: with pages 1 to 5, a from of 3 and a to of 2 print
    // page 3 alone.
    from_page = std::clamp(from_page, min_page, max_page);
    to_page = std::clamp(std::max(to_page, from_page), from_page, max_page);
    // With an unknown page count, equal ends are taken as no range: 1 to 1 becomes 1 to INT_MAX /
    // 2, and has_next_page stops the loop.
    if (max_page == INT_MAX / 2 && to_page == from_page)
        to_page = max_page;

    QWidget* parent_widget = parent ? parent->window() : nullptr;
    if (want_dialog && !unattended) {
        QPrintDialog dialog(&pr, parent_widget);
        // 9999 limits only what the dialog offers. Unless the user picks a page range there, the
        // larger to_page stays in force.
        dialog.setMinMax(min_page, std::min(max_page, 9999));
        dialog.setFromTo(from_page, std::min(to_page, 9999));
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                          QAbstractPrintDialog::PrintShowPageSize);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (pr.printRange() == QPrinter::PageRange) {
            from_page = std::clamp(pr.fromPage(), min_page, max_page);
            to_page = std::clamp(pr.toPage(), from_page, max_page);
        }
        // The page size may have changed in the dialog.
        page = Size{pr.width(), pr.height()};
        printout.set_print_params(&dc, page);
    }

    // The parent window takes no input while the job runs, its MDI frame (and close box)
    // included.
    QWidget* disabled = parent;
    if (auto* child = dynamic_cast<MdiChild*>(parent); child && child->sub_window())
        disabled = child->sub_window();
    // Remembered so that a parent that was already disabled stays disabled after the job.
    bool was_enabled = disabled && disabled->isEnabled();
    if (disabled)
        disabled->setEnabled(false);
    auto restore = [&] {
        if (disabled && was_enabled)
            disabled->setEnabled(true);
    };

    QPainter painter;
    if (!painter.begin(&pr)) {
        restore();
        message_box(parent,
                    filled_in(translated_cp437("Printer",
                                               "The print job \"%1\" could not be started on %2."),
                              {printout.title(), cp437_from_utf8(device_name())}),
                    translated_cp437("Printer", "Printer Error"), MB_OK | MB_ICONSTOP);
        return false;
    }
    dc.d_->attach(&painter);

    AbortDialog abort_dialog(parent_widget, qstr(printout.title()),
                             QString::fromStdString(device_name()));
    abort_dialog.show();
    // Gives the dialog a chance to appear before the first page occupies the thread.
    QCoreApplication::processEvents();

    bool printed_any = false;
    for (int p = from_page; p <= to_page; ++p) {
        // painter.begin has already opened the first page, so newPage is called only from the
        // second on: pages 3 to 5 take two calls.
        if (p > from_page && !pr.newPage()) {
            outcome = Outcome::device_failed;
            break;
        }
        abort_dialog.set_page(p);
        printout.print_page(p);
        printed_any = true;
        // Delivers a click on Cancel made while the page was printing, so it must come before the
        // check of aborted.
        QCoreApplication::processEvents();
        if (abort_dialog.aborted()) {
            outcome = Outcome::cancelled;
            break;
        }
        if (!printout.has_next_page(p))
            break;
    }
    // dc is declared before painter and so is destroyed after it; it gives the painter up while
    // that still exists.
    dc.d_->detach();
    // The abort must come before painter.end, which would otherwise complete the job.
    if (outcome == Outcome::cancelled)
        pr.abort();
    painter.end();
    abort_dialog.hide();
    restore();
    // The parent is enabled again by now, so it can take input once the message box closes.
    if (outcome == Outcome::device_failed) {
        message_box(
            parent,
            filled_in(
                translated_cp437("Printer", "The printer reported an error while printing \"%1\"."),
                {printout.title()}),
            translated_cp437("Printer", "Printer Error"), MB_OK | MB_ICONSTOP);
        return false;
    }
    return outcome == Outcome::printed && printed_any;
}
