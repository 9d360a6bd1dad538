// build/option-documents: writes what the option table makes into the
// committed files, after a row of app/option_table.cpp changed:
//   option-documents MANUAL_PAGE COMPLETION
// rewrites the page's made parts in place and the completion whole.
// scripts/update-option-documents runs it on man/earom.1 and
// packaging/earom.bash-completion.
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: option-documents MANUAL_PAGE COMPLETION\n";
        return 2;
    }
    std::string page;
    if (!read_file(argv[1], page)) {
        std::cerr << "option-documents: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string fault;
    const std::string made = app::with_parts_made_anew(page, fault);
    if (!fault.empty()) {
        std::cerr << "option-documents: " << argv[1] << ": " << fault;
        return 1;
    }
    if (!write_file(argv[1], made) || !write_file(argv[2], app::bash_completion())) {
        std::cerr << "option-documents: cannot write " << argv[1] << " and " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
