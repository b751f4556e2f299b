// File permissions checked as for a plain user, in a test that runs as root.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zt::test {

// While alive, the calling thread has no capability that passes over a file's permission bits: a file
// of mode 0200 cannot be read, as for the user whose file it is (root reads it otherwise). The
// capabilities stay permitted and come back at the end; other threads and processes are untouched.
// Without root there is nothing to drop.
class PlainFileAccess {
public:
    PlainFileAccess()
    {
        if (::syscall(SYS_capget, &header_, kept_) != 0)
            return;
        __user_cap_data_struct dropped[2] = {kept_[0], kept_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            dropped[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        dropped_ = ::syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~PlainFileAccess()
    {
        if (dropped_)
            ::syscall(SYS_capset, &header_, kept_);
    }
    PlainFileAccess(const PlainFileAccess&) = delete;
    PlainFileAccess& operator=(const PlainFileAccess&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct kept_[2] = {};
    bool dropped_ = false;
};

}  // namespace zt::test
