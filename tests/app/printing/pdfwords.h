// The words of a PDF file with their boxes, read with pdftotext (poppler),
// and its pages turned into PNG pictures with pdftoppm.
#pragma once
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace pdfwords {

struct Word {
    int page = 0;  // 1-based
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
    double xc() const { return (xMin + xMax) / 2; }
    double yc() const { return (yMin + yMax) / 2; }
};

struct Document {
    std::vector<double> pageWidth, pageHeight;  // points, per page
    std::vector<Word> words;

    int pages() const { return int(pageWidth.size()); }
    std::vector<Word> onPage(int page) const {
        std::vector<Word> out;
        for (const Word& w : words)
            if (w.page == page) out.push_back(w);
        return out;
    }
    // The words of PAGE (0: every page) joined by blanks, in reading order.
    std::string text(int page = 0) const {
        std::string out;
        for (const Word& w : words)
            if (page == 0 || w.page == page) out += (out.empty() ? "" : " ") + w.text;
        return out;
    }
    // The lines of PAGE from the top: words whose middles lie within 3 points
    // of each other in height, joined by blanks from left to right.
    std::vector<std::string> lines(int page) const {
        std::vector<Word> ws = onPage(page);
        std::sort(ws.begin(), ws.end(), [](const Word& a, const Word& b) { return a.yc() < b.yc(); });
        std::vector<std::vector<Word>> groups;
        for (const Word& w : ws) {
            if (groups.empty() || w.yc() - groups.back().front().yc() > 3) groups.emplace_back();
            groups.back().push_back(w);
        }
        std::vector<std::string> out;
        for (auto& g : groups) {
            std::sort(g.begin(), g.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
            std::string line;
            for (const Word& w : g) line += (line.empty() ? "" : " ") + w.text;
            out.push_back(line);
        }
        return out;
    }
    // Where LINE stands among the lines of PAGE (-1: not there).
    int lineIndex(int page, const std::string& line) const {
        const auto all = lines(page);
        const auto it = std::find(all.begin(), all.end(), line);
        return it == all.end() ? -1 : int(it - all.begin());
    }
    // Every word equal to TEXT.
    std::vector<Word> find(const std::string& text, int page = 0) const {
        std::vector<Word> out;
        for (const Word& w : words)
            if (w.text == text && (page == 0 || w.page == page)) out.push_back(w);
        return out;
    }
};

inline std::string unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                                            {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, strlen(from), to);
    return s;
}

// Reads PDF with "pdftotext -bbox"; fails the test when the tool is missing.
inline Document read(const std::string& pdf) {
    Document doc;
    krvtest::TempDir tmp;
    const std::string html = tmp.file("words.html");
    const std::string command = "pdftotext -bbox '" + pdf + "' '" + html + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "pdftotext could not read " << pdf << " (poppler-utils installed?)";
        return doc;
    }
    const std::string text = krvtest::readText(html);
    const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    const std::regex word(
        R"re(<word xMin="([0-9.-]+)" yMin="([0-9.-]+)" xMax="([0-9.-]+)" yMax="([0-9.-]+)">([^<]*)</word>)re");
    // Pages and words in file order.
    size_t pos = 0;
    std::vector<std::pair<size_t, int>> pageStarts;
    for (std::sregex_iterator it(text.begin(), text.end(), page), end; it != end; ++it) {
        doc.pageWidth.push_back(std::stod((*it)[1]));
        doc.pageHeight.push_back(std::stod((*it)[2]));
        pageStarts.emplace_back(size_t(it->position()), int(doc.pageWidth.size()));
    }
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
        Word w;
        pos = size_t(it->position());
        for (const auto& [start, number] : pageStarts)
            if (start < pos) w.page = number;
        w.xMin = std::stod((*it)[1]);
        w.yMin = std::stod((*it)[2]);
        w.xMax = std::stod((*it)[3]);
        w.yMax = std::stod((*it)[4]);
        w.text = unescape((*it)[5]);
        doc.words.push_back(w);
    }
    return doc;
}

// With KRV_SCREENSHOTS set, the pages of PDF as NAME-<n>.png there.
inline void keepPages(const std::string& pdf, const std::string& name) {
    const char* shots = std::getenv("KRV_SCREENSHOTS");
    if (!shots) return;
    const std::string command = "pdftoppm -r 60 -png '" + pdf + "' '" + std::string(shots) + "/" + name + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace pdfwords
