/*
 * Sample values come from a caller's function, are encoded in blocks and gathered as Ogg pages
 * into one byte vector. Packets pass from the Vorbis analysis state to the Ogg stream, and the
 * three header packets go in before any audio. The chord function can serve as the value source,
 * once its rate is bound if that is not 44100.
 */
#pragma once
// Makes Ogg Vorbis songs in memory with libvorbisenc, for the music tests
// and the music benchmark.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

// Encodes `frames` frames of `channels` channels at `rate`; `value(frame,
// channel)` gives each sample in -1..1. Empty on an encoder failure.
inline std::vector<char> make_song(int channels, long rate, long frames, const std::function<float(long, int)>& value,
                                   float quality = 0.4f) {
  std::vector<char> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 12345);
  ogg_page og;
  ogg_packet op;
  // A page only points into the stream's own buffers, so its bytes are copied before the next page
  // is asked for.
  auto put_page = [&out](const ogg_page& page) {
    out.insert(out.end(), reinterpret_cast<const char*>(page.header),
               reinterpret_cast<const char*>(page.header) + page.header_len);
    out.insert(out.end(), reinterpret_cast<const char*>(page.body),
               reinterpret_cast<const char*>(page.body) + page.body_len);
  };

  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&vd, &vc, &header, &header_comment, &header_code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &header_comment);
  ogg_stream_packetin(&os, &header_code);
  while (ogg_stream_flush(&os, &og) != 0) put_page(og);

  // 2500 frames go in as 1024, 1024 and 452; the next pass finds n = 0 and ends the stream.
  const long block = 1024;
  long done = 0;
  bool eos = false;
  while (!eos) {
    const long n = frames - done < block ? frames - done : block;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = value(done + i, c);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    } else {
      // A count of 0 tells the encoder that input is over, so it drains its last blocks and marks
      // the final packet.
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (!eos && ogg_stream_pageout(&os, &og) != 0) {
          put_page(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // Without an end page from the drain, leftover packets are flushed here and the loop still
    // stops.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &og) != 0) put_page(og);
      eos = true;
    }
  }
  // The block and analysis state go before the info they were set up from.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// A quiet chord whose notes differ per channel, so left and right are told apart.
inline float chord_value(long frame, int channel, long rate = 44100) {
  const double t = static_cast<double>(frame) / static_cast<double>(rate);
  // Channel 0 sounds 220 and 550 Hz, any other 330 and 825; the peak stays within 0.4.
  const double f = channel == 0 ? 220.0 : 330.0;
  return static_cast<float>(0.3 * std::sin(2 * M_PI * f * t) + 0.1 * std::sin(2 * M_PI * 2.5 * f * t));
}
