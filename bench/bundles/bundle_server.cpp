// Serves the files of DIR on 127.0.0.1:PORT until stdin closes or 10 minutes pass; with a rate,
// every file goes out at that many bytes per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "tests/net/BundleServer.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bundle_server DIR [BYTES_PER_SECOND]\n";
        return 2;
    }
    bvtest::BundleServer server(argv[1]);
    if (argc > 2) server.throttle(std::atol(argv[2]));
    std::cout << server.url() << std::endl;
    // bounded: ends with its input or after ten minutes
    auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    std::thread reader([] {
        char buf[64];
        while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
        }
        std::exit(0);
    });
    reader.detach();
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0;
}
