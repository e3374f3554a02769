// GoogleTest's Notification, which its own header makes of std::mutex and
// std::condition_variable: the cross compiler's C++ library (thread model
// win32) has neither. GoogleTest uses it only to start the threads of its
// own tests, never in ours, so a flag waited on will do.
#pragma once

#include <atomic>

namespace testing::internal {

class Notification {
 public:
  void Notify() { notified_ = true; }
  void WaitForNotification() {
    while (!notified_) {
    }
  }

 private:
  std::atomic<bool> notified_ = false;
};

}  // namespace testing::internal
