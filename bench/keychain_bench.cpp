// The keychain's store, get and delete against the Secret Service on the session bus, with a
// fresh connection per call and with the kept connection, in turns within one run so that a
// change in the machine's load falls on both alike. Writes every call's time as JSON.
//
//   keychain_bench [--calls N] [--out FILE]
//
// Needs a Secret Service with an unlocked default collection (tests/env/with-desktop). Works on
// an item of its own service, which it leaves deleted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/keychain/keychain.h"

namespace {

using platform::keychain::Backend;
using platform::keychain::ConnectionUse;
using platform::keychain::KeychainCode;

constexpr const char* kService = "velmora-keychain-bench";
constexpr const char* kAccount = "bench-item";

struct Samples {
  std::vector<double> store_ms, get_ms, delete_ms;
};

template <class Call>
double timed(Call&& call) {
  const auto started = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
      .count();
}

[[noreturn]] void fail(const char* what, const std::string& description) {
  std::fprintf(stderr, "keychain_bench: %s failed: %s\n", what, description.c_str());
  std::exit(1);
}

// One store, get and delete of the item, each timed; any failure ends the run, since a figure
// of failing calls would say nothing about the keychain.
void one_round(const Backend& keychain, int n, Samples& samples) {
  const std::string value = "bench-secret-" + std::to_string(n);
  samples.store_ms.push_back(timed([&] {
    if (auto stored = keychain.set_secret(kService, kAccount, value); !stored) {
      fail("store", stored.error().description);
    }
  }));
  samples.get_ms.push_back(timed([&] {
    auto got = keychain.get_secret(kService, kAccount);
    if (!got) fail("get", got.error().description);
    if (*got != value) fail("get", "read back '" + *got + "', not '" + value + "'");
  }));
  samples.delete_ms.push_back(timed([&] {
    if (auto deleted = keychain.delete_secret(kService, kAccount); !deleted) {
      fail("delete", deleted.error().description);
    }
  }));
}

void write_list(std::FILE* out, const char* name, const std::vector<double>& values, bool last) {
  std::fprintf(out, "   \"%s\": [", name);
  for (size_t i = 0; i < values.size(); ++i) {
    std::fprintf(out, "%s%.4f", i == 0 ? "" : ", ", values[i]);
  }
  std::fprintf(out, "]%s\n", last ? "" : ",");
}

void write_mode(std::FILE* out, const char* name, const Samples& samples, bool last) {
  std::fprintf(out, "  \"%s\": {\n", name);
  write_list(out, "store_ms", samples.store_ms, false);
  write_list(out, "get_ms", samples.get_ms, false);
  write_list(out, "delete_ms", samples.delete_ms, true);
  std::fprintf(out, "  }%s\n", last ? "" : ",");
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 200;
  const char* out_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--calls") == 0 && i + 1 < argc) {
      calls = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out_path = argv[++i];
    } else {
      std::fprintf(stderr, "usage: keychain_bench [--calls N] [--out FILE]\n");
      return 2;
    }
  }
  if (calls < 1) {
    std::fprintf(stderr, "keychain_bench: --calls must be at least 1\n");
    return 2;
  }
  const auto fresh = platform::keychain::make_secret_service(ConnectionUse::FreshPerCall);
  const auto kept = platform::keychain::make_secret_service(ConnectionUse::Kept);
  // An item left by an interrupted run would make the first store a replace.
  if (auto cleared = kept->delete_secret(kService, kAccount);
      !cleared && cleared.error().code != KeychainCode::NotFound) {
    fail("clearing the bench item", cleared.error().description);
  }
  // Unrecorded: opens the kept connection, and warms the daemon for both.
  Samples warmup, fresh_samples, kept_samples;
  for (int n = 0; n < 5; ++n) {
    one_round(*fresh, n, warmup);
    one_round(*kept, n, warmup);
  }
  for (int n = 0; n < calls; ++n) {
    if (n % 2 == 0) {
      one_round(*fresh, n, fresh_samples);
      one_round(*kept, n, kept_samples);
    } else {
      one_round(*kept, n, kept_samples);
      one_round(*fresh, n, fresh_samples);
    }
  }
  std::FILE* out = out_path != nullptr ? std::fopen(out_path, "w") : stdout;
  if (out == nullptr) {
    std::perror(out_path);
    return 1;
  }
  std::fprintf(out, "{\n  \"calls\": %d,\n", calls);
  write_mode(out, "fresh", fresh_samples, false);
  write_mode(out, "kept", kept_samples, true);
  std::fprintf(out, "}\n");
  return out == stdout || std::fclose(out) == 0 ? 0 : 1;
}
