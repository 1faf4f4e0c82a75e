// A text placed so that its terminator is the last unit before a page that cannot be read: code
// that reads one unit too many faults instead of passing by chance.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

class PageEndText {
 public:
  PageEndText() {
    page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* region = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = region == MAP_FAILED ? nullptr : static_cast<char*>(region);
    if (base_) ::mprotect(base_ + page_, page_, PROT_NONE);
  }
  ~PageEndText() {
    if (base_) ::munmap(base_, 2 * page_);
  }
  PageEndText(const PageEndText&) = delete;
  PageEndText& operator=(const PageEndText&) = delete;

  bool ok() const { return base_ != nullptr; }
  // text, terminated, ending at the page's end; the units before it are zeros.
  const char16_t* Place(const std::u16string& text) {
    std::memset(base_, 0, page_);
    char16_t* end = reinterpret_cast<char16_t*>(base_ + page_);
    char16_t* start = end - (text.size() + 1);
    std::memcpy(start, text.data(), text.size() * sizeof(char16_t));
    start[text.size()] = 0;
    return start;
  }

 private:
  size_t page_ = 0;
  char* base_ = nullptr;
};
