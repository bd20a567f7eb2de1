/*
 * Turns the text of the mix options into bits of a MixRequest, sends them to the engine as
 * properties, and writes them out again for the status line. The option actions only fill the
 * request; the engine hears of it when ApplyMix is called. From then on MixKey changes the request
 * and the matching property together, since MixStatusText reads the request alone.
 */
#include "cli/mix_options.h"

#include <cctype>
#include <string>

#include "cli/arg_parse.h"
#include "cli/engine_session.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

constexpr int kMaxTranspose = 24;
// Track bits run from 0 to 35, so the track mask needs 64 bits and goes to the engine in two
// halves.
constexpr int kMaxTrack = 36;

// The comma-separated items of `text`; an empty item makes the list invalid.
std::optional<std::vector<std::string>> Items(const std::string& text) {
  std::vector<std::string> items;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    // Without a further comma, npos serves as the length and takes the rest. For "1," `from` then
    // equals the size, which substr allows, and the empty item refuses the list.
    std::string item = text.substr(from, comma == std::string::npos ? comma : comma - from);
    if (item.empty()) {
      return std::nullopt;
    }
    items.push_back(item);
    if (comma == std::string::npos) {
      return items;
    }
    from = comma + 1;
  }
}

// Track n becomes bit n - 1, so "1,4" gives 1 | 8 = 9. One bad item refuses the whole list; a
// repeated one changes nothing.
std::optional<uint64_t> ParseTrackList(const std::string& text) {
  const auto items = Items(text);
  if (!items) {
    return std::nullopt;
  }
  uint64_t tracks = 0;
  for (const std::string& item : *items) {
    const auto n = ParseWholeInt(item);
    if (!n || *n < 1 || *n > kMaxTrack) {
      return std::nullopt;
    }
    // The one must be 64 bits wide before the shift: tracks 33 to 36 shift by 32 to 35.
    tracks |= uint64_t{1} << (*n - 1);
  }
  return tracks;
}

// `field` selects the array to fill. ParseChannelList leaves its bits in `mute` whatever the
// option, so they are read from there for --solo too.
OptionAction ChannelOption(const char* name, uint32_t (MixRequest::*field)[2], MixRequest* mix) {
  return [name, field, mix](const std::string& v) {
    const auto channels = ParseChannelList(v);
    if (!channels) {
      return std::string(name) + " wants channels such as A1,A10,B3 (A or B, 1-16), not '" + v +
             "'";
    }
    // Repeated options add up: --mute A1 --mute A3 leaves port A at 1 | 4 = 5.
    for (int port = 0; port < 2; ++port) {
      (mix->*field)[port] |= channels->mute[port];
    }
    return std::string();
  };
}

// The numbers of the set bits from 1, runs of three or more as "3-5": "1,3-5,9".
std::string BitList(uint64_t bits, int count, const std::string& prefix) {
  std::string text;
  for (int i = 0; i < count;) {
    if (((bits >> i) & 1) == 0) {
      ++i;
      continue;
    }
    int last = i;
    while (last + 1 < count && ((bits >> (last + 1)) & 1) != 0) {
      ++last;
    }
    text += (text.empty() ? "" : ",") + prefix + std::to_string(i + 1);
    // With prefix "A", bits 2 to 4 have i = 2 and last = 4 and give "A3-5"; a run of only two
    // gives "A3,A4".
    if (last >= i + 2) {
      text += "-" + std::to_string(last + 1);
    } else if (last == i + 1) {
      text += "," + prefix + std::to_string(last + 1);
    }
    i = last + 1;
  }
  return text;
}

std::string ChannelText(const uint32_t (&ports)[2]) {
  const std::string a = BitList(ports[0], 16, "A");
  const std::string b = BitList(ports[1], 16, "B");
  return a.empty() || b.empty() ? a + b : a + "," + b;
}

}  // namespace

std::string MixStatusText(const MixRequest& mix) {
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "  ") + part; };
  if (const std::string muted = ChannelText(mix.mute); !muted.empty()) {
    add("mute " + muted);
  }
  if (const std::string soloed = ChannelText(mix.solo); !soloed.empty()) {
    add("solo " + soloed);
  }
  if (mix.trackMute != 0) {
    add("tracks muted " + BitList(mix.trackMute, kMaxTrack, ""));
  }
  if (mix.transpose != 0) {
    // std::to_string writes a minus but no plus, so only positive values get one here.
    add("transpose " + std::string(mix.transpose > 0 ? "+" : "") + std::to_string(mix.transpose));
  }
  return text;
}

std::optional<MixRequest> ParseChannelList(const std::string& text) {
  const auto items = Items(text);
  if (!items) {
    return std::nullopt;
  }
  MixRequest out;
  for (const std::string& item : *items) {
    const char port = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
    // Items refuses empty items, so item[0] exists and substr(1) is at worst empty.
    const auto channel = ParseWholeInt(item.substr(1));
    // The digit test refuses a sign or space after the port letter, whatever ParseWholeInt makes
    // of it. For a lone "A", item[1] is the terminating null, which std::string lets us read.
    if ((port != 'A' && port != 'B') || !channel || *channel < 1 || *channel > 16 ||
        !std::isdigit(static_cast<unsigned char>(item[1]))) {
      return std::nullopt;
    }
    out.mute[port - 'A'] |= 1u << (*channel - 1);
  }
  return out;
}

// The actions keep `mix` as a pointer, so it must live as long as the table is used. A repeated
// --transpose replaces the earlier value, while the other three gather bits.
void AddMixOptions(std::vector<Option>& table, MixRequest* mix) {
  table.push_back({"--mute", nullptr, true, ChannelOption("--mute", &MixRequest::mute, mix)});
  table.push_back({"--solo", nullptr, true, ChannelOption("--solo", &MixRequest::solo, mix)});
  table.push_back({"--mute-track", nullptr, true, [mix](const std::string& v) {
                     const auto tracks = ParseTrackList(v);
                     if (!tracks) {
                       return "--mute-track wants track numbers from 1 to 36 such as 1,4, not '" +
                              v + "'";
                     }
                     mix->trackMute |= *tracks;
                     return std::string();
                   }});
  table.push_back({"--transpose", nullptr, true, [mix](const std::string& v) {
                     const bool plus = !v.empty() && v[0] == '+';
                     const auto n = ParseWholeInt(plus ? v.substr(1) : v);
                     if (!n || *n < -kMaxTranspose || *n > kMaxTranspose) {
                       return "--transpose wants semitones from -24 to +24, not '" + v + "'";
                     }
                     mix->transpose = static_cast<int16_t>(*n);
                     return std::string();
                   }});
}

void ApplyMix(const MixRequest& mix) {
  const uint16_t client = EngineSession::kClient;
  TaktorSetLong(client, PROP_MUTE_A, mix.mute[0]);
  TaktorSetLong(client, PROP_MUTE_B, mix.mute[1]);
  TaktorSetLong(client, PROP_SOLO_A, mix.solo[0]);
  TaktorSetLong(client, PROP_SOLO_B, mix.solo[1]);
  // The cast keeps tracks 1 to 32; the shift below brings tracks 33 to 36 down to bits 0 to 3.
  TaktorSetLong(client, PROP_TRACK_MUTE, static_cast<uint32_t>(mix.trackMute));
  TaktorSetLong(client, PROP_TRACK_MUTE_HIGH, static_cast<uint32_t>(mix.trackMute >> 32));
  // A negative transpose travels as its 16-bit two's complement: -2 is sent as 65534.
  TaktorSetWord(client, PROP_TRANSPOSE, static_cast<uint16_t>(mix.transpose));
}

bool MixKey(int key, MixRequest& mix) {
  if (key >= '0' && key <= '9') {
    const int channel = key == '0' ? 9 : key - '1';
    // Flips this channel's bit only, but the property holds the whole port, so the full mask is
    // sent.
    mix.mute[0] ^= 1u << channel;
    TaktorSetLong(EngineSession::kClient, PROP_MUTE_A, mix.mute[0]);
    return true;
  }
  if (key == 't' || key == 'T') {
    const int step = key == 'T' ? 1 : -1;
    // At either limit nothing changes and nothing is sent, yet the key still counts as handled.
    if (mix.transpose + step >= -kMaxTranspose && mix.transpose + step <= kMaxTranspose) {
      mix.transpose = static_cast<int16_t>(mix.transpose + step);
      TaktorSetWord(EngineSession::kClient, PROP_TRANSPOSE, static_cast<uint16_t>(mix.transpose));
    }
    return true;
  }
  return false;
}

}  // namespace taktor::cli
