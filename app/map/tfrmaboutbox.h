// The about box: product, version, the host's system and memory, and the
// maker's pages.
#pragma once
#include <QDialog>
#include <QString>
#include <string>

class QLabel;

// What uname tells of the host.
struct HostSystem {
    std::string sysname;   // "Linux"
    std::string release;   // "6.1.0-18-amd64"
    std::string version;   // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
    std::string machine;   // "x86_64"
};
HostSystem ReadHostSystem();

// "\r<system> version <major>.<minor>  (Build <patch>)" from the release
// numbers, followed by "\r" and the kernel's version text when there is one.
QString AboutSystemLine(const HostSystem& host);

// "Available Memory: <KB>KB  (Payload:<load>%)\r\nTotal memory: <KB>KB" from
// the text of /proc/meminfo (MemTotal, MemAvailable; MemFree when the kernel
// gives no MemAvailable). The load is the part of the memory in use, in
// percent. Empty when the text holds no total.
QString AboutMemoryLine(const std::string& meminfo);

// The web pages the two labels open.
inline constexpr char AboutListsUrl[] = "https://lists.korvane.example.org/";
inline constexpr char AboutHomeUrl[] = "https://www.korvane.example.org/";

class TfrmAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAboutBox(QWidget* parent = nullptr);

    QLabel *lblProduct, *lblVersion, *lblSystem, *lblMemory, *lblMailingList, *lblHomePage;
};
