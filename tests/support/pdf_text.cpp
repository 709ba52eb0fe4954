/*
 * Reads PDF contents by running the poppler command-line tools through popen and collecting their
 * standard output. Both callers quote the file name in single quotes and discard standard error,
 * so a missing file gives an empty text or 0 pages.
 */
#include "support/pdf_text.h"

#include <cstdio>
#include <memory>

#include "platform/forms/qt_text.h"

namespace {

// A command's standard output.
std::string Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    if (!pipe) return out;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
    return out;
}

}  // namespace

std::string Utf8(const Text& text) { return ToQString(text).toStdString(); }

std::string PdfText(const Text& pdf, int first, int last) {
    std::string command = "pdftotext -raw";
    // A bound of 0 or below is left out, so pdftotext starts at the first page or runs to the
    // last.
    if (first > 0) command += " -f " + std::to_string(first);
    if (last > 0) command += " -l " + std::to_string(last);
    return Output(command + " '" + Utf8(pdf) + "' - 2>/dev/null");
}

int PdfPages(const Text& pdf) {
    const std::string info = Output("pdfinfo '" + Utf8(pdf) + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    // stoi skips the blanks after "Pages:" and stops at the first non-digit.
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

std::string WithoutBlanks(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\f' || c == '\r'; });
    return text;
}
