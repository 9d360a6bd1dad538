// build/option-documents: writes what the option table makes into the
// committed files, after a row of app/option_table.cpp changed:
//   option-documents MANUAL_PAGE COMPLETION MARKDOWN
// rewrites the made parts of the manual page and of the Markdown file in
// place and the completion whole. scripts/update-option-documents runs it
// on man/earom.1, packaging/earom.bash-completion and docs/using.md.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/option_documents.h"

namespace {

bool read_file(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    text = content.str();
    return file.good() || file.eof();
}

bool write_file(const char* path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return file.good();
}

// The file's made parts made anew, in place: false with its line written.
bool make_parts_anew(const char* path, app::Document document) {
    std::string text;
    if (!read_file(path, text)) {
        std::cerr << "option-documents: cannot read " << path << "\n";
        return false;
    }
    std::string fault;
    const std::string made = app::with_parts_made_anew(text, document, fault);
    if (!fault.empty()) {
        std::cerr << "option-documents: " << path << ": " << fault;
        return false;
    }
    if (!write_file(path, made)) {
        std::cerr << "option-documents: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: option-documents MANUAL_PAGE COMPLETION MARKDOWN\n";
        return 2;
    }
    if (!make_parts_anew(argv[1], app::Document::manual_page) || !make_parts_anew(argv[3], app::Document::markdown)) {
        return 1;
    }
    if (!write_file(argv[2], app::bash_completion())) {
        std::cerr << "option-documents: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
