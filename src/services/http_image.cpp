// Pictures from HTTP replies: the header check and the decoder, the same whichever transport
// fetched the bytes.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/loop_wake.h"
#include "services/http.h"
#include "services/image_header.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#include <emscripten.h>

#include "backends/web/web_wake.h"
#define JADE_DECODE_WITHOUT_THREADS 1
#endif

namespace jade {

namespace {

struct DecoderState {
  std::mutex mutex;  // the decoder is read from worker threads
  Http::ImageDecoder decoder;
};

DecoderState& Decoders() {
  static DecoderState state;
  return state;
}

#ifdef JADE_DECODE_WITHOUT_THREADS
// A page without threads decodes each picture in a task of its own between two frames, so that
// a picture still never costs a frame.
class DecodeWorker {
 public:
  static DecodeWorker& Get() {
    static DecodeWorker worker;
    return worker;
  }
  void Post(std::function<void()> job) {
    emscripten_async_call(&RunOne, new std::function<void()>(std::move(job)), 0);
  }

 private:
  static void RunOne(void* arg) {
    std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(arg));
    (*job)();
    web::Wake();  // the frame loop may be resting: a frame takes the picture
  }
};
#else
// One thread decodes pictures for the frame loop, one at a time: a promotion needs two small
// ones, and a picture must never cost a frame.
class DecodeWorker {
 public:
  static DecodeWorker& Get() {
    static DecodeWorker worker;
    return worker;
  }
  void Post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
  }
  ~DecodeWorker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      jobs_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;
      WakeLoop();  // the frame loop may be resting: a frame takes the picture
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};
#endif

SpritePtr DecodeWith(const Http::ImageDecoder& decoder, const std::vector<unsigned char>& bytes, std::string* why) {
  if (std::string refusal = HeaderRefusal(bytes); !refusal.empty()) {
    if (why) *why = std::move(refusal);
    return nullptr;
  }
  SpritePtr image = decoder ? decoder(bytes, why) : Http::DecodePng(bytes);
  if (!image && why && why->empty()) *why = "does not decode";
  return image;
}

Http::ImageDecoder CurrentDecoder() {
  DecoderState& s = Decoders();
  std::lock_guard lock(s.mutex);
  return s.decoder;
}

}  // namespace

ImageDecodingPtr HttpRequest::DecodeImageInBackground() {
  if (decoding_) return decoding_;
  if (ok()) {
    decoding_ =
        Http::DecodeImageInBackground(std::make_shared<const std::vector<unsigned char>>(body_.begin(), body_.end()));
  } else {  // nothing to decode: done at once
    decoding_ = std::make_shared<ImageDecoding>();
    decoding_->error_ = done_ ? error_ : "no reply yet";
    decoding_->done_.store(true, std::memory_order_release);
  }
  return decoding_;
}

void Http::SetImageDecoder(ImageDecoder decoder) {
  DecoderState& s = Decoders();
  std::lock_guard lock(s.mutex);
  s.decoder = std::move(decoder);
}

SpritePtr Http::DecodeImage(const std::vector<unsigned char>& bytes, std::string* why) {
  return DecodeWith(CurrentDecoder(), bytes, why);
}

ImageDecodingPtr Http::DecodeImageInBackground(std::shared_ptr<const std::vector<unsigned char>> bytes) {
  auto decoding = std::make_shared<ImageDecoding>();
  if (!bytes || !ReadImageHeader(*bytes)) {  // nothing to decode: done at once
    decoding->error_ = HeaderRefusal(bytes ? std::span<const unsigned char>(*bytes) : std::span<const unsigned char>());
    decoding->done_.store(true, std::memory_order_release);
    return decoding;
  }
  DecodeWorker::Get().Post(
      [weak = std::weak_ptr<ImageDecoding>(decoding), bytes = std::move(bytes), decoder = CurrentDecoder()] {
        if (weak.expired()) return;
        std::string why;
        SpritePtr image = DecodeWith(decoder, *bytes, &why);
        if (auto d = weak.lock()) {
          d->image_ = std::move(image);
          if (!d->image_) d->error_ = std::move(why);
          d->done_.store(true, std::memory_order_release);
        }
      });
  return decoding;
}

SpritePtr Http::DecodePng(const std::vector<unsigned char>& bytes) {
  const std::optional<ImageHeader> header = ReadImageHeader(bytes);
  if (!header || header->format != ImageFormat::Png || !WithinImageBudget(*header)) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->width = header->width;
  sprite->height = header->height;
  sprite->encoded = std::make_shared<const std::vector<unsigned char>>(bytes);
  return sprite;
}

}  // namespace jade
