/*
 * Builds the about dialog from uname and from the text of /proc/meminfo. Each becomes a line of
 * text with "\r" breaks, which shown() turns into plain newlines before they go into labels. The
 * two parsing functions take their input as arguments, so they work on any given text; the dialog
 * reads the live host once, in its constructor, and its size is fixed from then on.
 */
#include "tfrmaboutbox.h"

#include "shell/product.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <sstream>

HostSystem ReadHostSystem() {
    utsname u{};
    // A failed uname gives empty fields, which AboutSystemLine shows as "Unknown system version
    // 0.0  (Build 0)".
    if (uname(&u) != 0) return {};
    return {u.sysname, u.release, u.version, u.machine};
}

QString AboutSystemLine(const HostSystem& host) {
    unsigned major = 0, minor = 0, patch = 0;
    // sscanf stops at the first field it cannot read and leaves the rest at 0: "6.1.0-18-amd64"
    // gives 6, 1, 0.
    std::sscanf(host.release.c_str(), "%u.%u.%u", &major, &minor, &patch);
    const std::string name = host.sysname.empty() ? "Unknown system" : host.sysname;
    QString line = QString("\r%1 version %2.%3  (Build %4)")
                       .arg(QString::fromStdString(name))
                       .arg(major)
                       .arg(minor)
                       .arg(patch & 0xFFFF);
    if (!host.version.empty()) line += "\r" + QString::fromStdString(host.version);
    return line;
}

QString AboutMemoryLine(const std::string& meminfo) {
    std::istringstream in(meminfo);
    std::string key;
    long long value = 0, total = -1, available = -1, free = -1;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // Lines whose second field is not a number are skipped; values stay in kB as the file
        // gives them.
        if (!(fields >> key >> value)) continue;
        if (key == "MemTotal:") total = value;
        else if (key == "MemAvailable:") available = value;
        else if (key == "MemFree:") free = value;
    }
    if (total <= 0) return {};
    // Without MemAvailable, MemFree is used, and 0 without either. Clamping to total keeps the
    // load within 0..100: total 8000000 and available 2000000 give 6000000 * 100 / 8000000 = 75.
    if (available < 0) available = free < 0 ? 0 : free;
    if (available > total) available = total;
    const long long load = (total - available) * 100 / total;
    return QString("Available Memory: %1KB  (Payload:%2%)\r\nTotal memory: %3KB").arg(available).arg(load).arg(total);
}

namespace {

std::string readMeminfo() {
    std::ifstream f("/proc/meminfo");
    std::ostringstream text;
    // A file that cannot be opened streams nothing and leaves the text empty, which
    // AboutMemoryLine turns into an empty line.
    text << f.rdbuf();
    return text.str();
}

// The message box convention: "\r" and "\r\n" are line breaks.
QString shown(QString text) {
    // "\r\n" is replaced first, since replacing single "\r" first would turn each "\r\n" into two
    // breaks; trimming then drops the leading break of the system line.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text.trimmed();
}

QLabel* link(const char* name, const char* caption, const char* url) {
    auto* l = new QLabel(QString("<a href=\"%1\">%2</a>").arg(url, caption));
    l->setObjectName(name);
    // A click opens the address in the desktop's browser; the tooltip shows the address.
    l->setOpenExternalLinks(true);
    l->setToolTip(url);
    return l;
}

}  // namespace

TfrmAboutBox::TfrmAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmAboutBox");
    setWindowTitle(QString("About ") + ProductName);
    lblProduct = new QLabel(ProductName);
    lblProduct->setObjectName("lblProduct");
    QFont big = lblProduct->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2);
    lblProduct->setFont(big);
    lblVersion = new QLabel(QString("Version %1 - a flight planner").arg(ProductVersion));
    lblVersion->setObjectName("lblVersion");
    lblSystem = new QLabel(shown(AboutSystemLine(ReadHostSystem())));
    lblSystem->setObjectName("lblSystem");
    lblSystem->setWordWrap(true);
    lblMemory = new QLabel(shown(AboutMemoryLine(readMeminfo())));
    lblMemory->setObjectName("lblMemory");
    lblMailingList = link("lblMailingList", "Mailing list", AboutListsUrl);
    lblHomePage = link("lblHomePage", "Home page", AboutHomeUrl);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOk");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* links = new QHBoxLayout;
    links->addWidget(lblMailingList);
    links->addStretch();
    links->addWidget(lblHomePage);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProduct);
    layout->addWidget(lblVersion);
    layout->addSpacing(8);
    layout->addWidget(lblSystem);
    layout->addWidget(lblMemory);
    layout->addSpacing(8);
    layout->addLayout(links);
    layout->addWidget(buttons);
    // At least 380 pixels wide, and the user cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}
