#pragma once

#include <string_view>

namespace platform {

// The line printer: one line of text at a time, each ended by a line break.
class Printer {
 public:
  virtual ~Printer() = default;
  // Starts the lines of one listing under a heading line, which the printer
  // puts first.
  virtual void beginJob(std::string_view /*heading*/) {}
  // Sends one whole line; returns false when the printer could not take it.
  virtual bool printLine(std::string_view line) = 0;
  // A short description of where the lines go, for the user.
  virtual const char* destination() const = 0;
  // Ends the lines of one listing; a printer that collects a job sends it now.
  // Returns false when the job could not be delivered.
  virtual bool endJob() { return true; }
};

}  // namespace platform
