/*
 * Wraps another transport and keeps back the answers for chosen URLs until they are released.
 * Start passes requests to the inner transport but parks the completion of a held URL, and Release
 * hands on the answers that have come in. Hold must precede the request, since only Start decides
 * whether to park.
 */
#include "kw/plinth/HttpHold.h"

#include <utility>

namespace kw::http {

HoldingTransport::HoldingTransport(std::shared_ptr<Transport> inner) : m_inner(std::move(inner)) {}

std::shared_ptr<HoldingTransport> HoldingTransport::Install() {
  std::shared_ptr<Transport> current = GetTransport();
  if (auto holding = std::dynamic_pointer_cast<HoldingTransport>(current)) return holding;
  auto holding = std::make_shared<HoldingTransport>(current);
  SetTransport(holding);
  return holding;
}

void HoldingTransport::Hold(std::string url) { m_held.insert(std::move(url)); }

size_t HoldingTransport::Release(const std::string& url) {
  // This also ends the hold for later requests. A parked request not yet answered stays parked
  // until another Release.
  m_held.erase(url);
  std::vector<std::shared_ptr<Parked>> ready;
  for (auto it = m_parked.begin(); it != m_parked.end();) {
    if (it->second->url == url && it->second->answered) {
      ready.push_back(it->second);
      it = m_parked.erase(it);
    } else {
      ++it;
    }
  }
  // Called after the loop because a completion may start or cancel requests and so change
  // m_parked.
  for (const auto& parked : ready) parked->done(std::move(parked->response));
  return ready.size();
}

bool HoldingTransport::Start(const Request& req, Completion done) {
  if (!m_inner) return false;
  if (!m_held.count(req.url)) return m_inner->Start(req, std::move(done));
  auto parked = std::make_shared<Parked>();
  parked->id = req.id;
  parked->url = req.url;
  parked->done = std::move(done);
  m_parked[req.id] = parked;
  // Once Cancel erases the entry, a late answer finds nothing and is dropped.
  std::weak_ptr<Parked> weak = parked;
  const bool started = m_inner->Start(req, [weak](Response response) {
    if (auto p = weak.lock()) {
      p->response = std::move(response);
      p->answered = true;
    }
  });
  if (!started) m_parked.erase(req.id);
  return started;
}

void HoldingTransport::Cancel(uint64_t id) {
  m_parked.erase(id);
  if (m_inner) m_inner->Cancel(id);
}

}  // namespace kw::http
