// Serves the files of DIR on 127.0.0.1 (a free port, printed first) for SECONDS (default 60,
// at most 600); with a rate, every file goes out at that many bytes per second.
//   bundle_server DIR [BYTES_PER_SECOND] [SECONDS]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "tests/net/BundleServer.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bundle_server DIR [BYTES_PER_SECOND] [SECONDS]\n";
        return 2;
    }
    bvtest::BundleServer server(argv[1]);
    if (argc > 2)
        server.throttle(std::atol(argv[2]));
    long seconds = argc > 3 ? std::clamp(std::atol(argv[3]), 1L, 600L) : 60;
    std::cout << server.url() << std::endl;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}
