// The download center's cache name of a URL (MD5 of its UTF-16LE bytes, upper-case hex, the first
// 31 characters) against OpenSSL's MD5 of the same bytes and the same hex written by hand. Prints
// the ratio after the usual table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <openssl/evp.h>

#include <string>

#include "Misc/DownloadFileCenter.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/KwString.h"

namespace {

const std::u16string kUrl = u"http://pics.example/group/head/5001/140?t=1700000000&size=large";

void BM_OpenSslMd5Hex(benchmark::State& state) {
  EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  for (auto _ : state) {
    unsigned char bytes[512];
    size_t n = 0;
    for (char16_t c : kUrl) {
      bytes[n++] = static_cast<unsigned char>(c & 0xFF);
      bytes[n++] = static_cast<unsigned char>(c >> 8);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, bytes, n);
    EVP_DigestFinal_ex(ctx, digest, &length);
    std::u16string name(31, u'0');
    for (int i = 0; i < 31; ++i) name[i] = u"0123456789ABCDEF"[(digest[i / 2] >> (i % 2 ? 0 : 4)) & 0xF];
    benchmark::DoNotOptimize(name.data());
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
}
BENCHMARK(BM_OpenSslMd5Hex);

void BM_CacheName(benchmark::State& state) {
  for (auto _ : state) {
    CKwStringW name = CDownloadFileCenter::CacheFileName(kUrl.c_str());
    benchmark::DoNotOptimize(name.GetString());
  }
}
BENCHMARK(BM_CacheName);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("cache name / OpenSSL MD5 and hex", "BM_CacheName", "BM_OpenSslMd5Hex", 1.2);
  });
}
