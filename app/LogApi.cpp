/*
 * C entry points for logging: each passes its level's static Logger function to one helper, which
 * builds the string inside the guard.
 */
#include "app/CApiGuard.h"
#include "app/Logger.h"
#include "app/tesk_log.h"

#include <string>

namespace {

void appendFromC(void (*append)(const std::string&), const char* text) {
    // Null text becomes an empty row.
    Tesk::guardCApi([&] { append(text ? std::string(text) : std::string()); });
}

} // namespace

void tesk_log_debug(const char* text) {
    appendFromC(&Logger::debug, text);
}
void tesk_log_info(const char* text) {
    appendFromC(&Logger::info, text);
}
void tesk_log_warn(const char* text) {
    appendFromC(&Logger::warn, text);
}
void tesk_log_error(const char* text) {
    appendFromC(&Logger::error, text);
}
