// A transport that holds back the answers of chosen URLs until they are released, wrapped around
// another transport: scenarios use it to show what happens while a download is still under way.
//
//   auto hold = kw::http::HoldingTransport::Install();   // wraps the current transport
//   hold->Hold("http://h/slow.png");
//   ...                                                   // downloads of it start and stay open
//   hold->Release("http://h/slow.png");                   // their ends come from the loop
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kw/plinth/HttpDownload.h"

namespace kw::http {

class HoldingTransport : public Transport, public std::enable_shared_from_this<HoldingTransport> {
 public:
  explicit HoldingTransport(std::shared_ptr<Transport> inner);
  // The installed holding transport, or a new one wrapped around the current transport and made
  // current.
  static std::shared_ptr<HoldingTransport> Install();

  void Hold(std::string url);
  // Stops holding url and hands every answer held for it to its download; how many were held.
  size_t Release(const std::string& url);

  bool Start(const Request& req, Completion done) override;
  void Cancel(uint64_t id) override;

 private:
  struct Parked {
    uint64_t id = 0;
    std::string url;
    Completion done;
    Response response;
    bool answered = false;
  };
  std::shared_ptr<Transport> m_inner;
  std::set<std::string> m_held;
  std::map<uint64_t, std::shared_ptr<Parked>> m_parked;  // started downloads of held URLs
};

}  // namespace kw::http
