// Another program started by this one: its input streams fed through pipes that never keep a
// writer waiting for ever, what it says on its error stream kept, and its end waited for with
// a time limit.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wxowl {

// True when a program of this name is found, ready to run, on the PATH.
bool ProgramOnPath(const std::string& name);

class ChildProcess {
 public:
  // What a write came to.
  enum class Written {
    All,      // every byte was taken
    Closed,   // the program no longer reads this stream: it closed it, or it has ended
    Stalled,  // the program took nothing for as long as the write was given
  };

  // One of this process's descriptors handed to the program under the number `As` (a file it
  // writes or reads by OutputFile::NameForChild(As)); this side keeps its own.
  struct GivenDescriptor {
    int Descriptor;
    int As;
  };

  ChildProcess();
  ~ChildProcess();  // ends a program still running and waits for it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts args[0], found on the PATH, with `args`. Each of `inputs` is a stream of the
  // program's (0 its standard input, 3 and up further descriptors) given the reading end of
  // a pipe from here, numbered for Write by its place in `inputs`. Its standard output is
  // discarded and its error stream kept. It runs in a process group of its own, so that a
  // Ctrl+C at the terminal reaches only this program, which decides; it starts with no signal
  // blocked, broken pipes and interrupts at their defaults, and whatever else is ignored here
  // (a file size limit's signal) still ignored. `given` are descriptors more, at numbers none
  // of `inputs` takes. Once for each ChildProcess; false with the system's reason.
  bool Start(const std::vector<std::string>& args, const std::vector<int>& inputs, std::string& error,
             const std::vector<GivenDescriptor>& given = {});

  // Writes every byte to input `input`, waiting while the pipe is full, but never longer than
  // `patience` without a byte taken. Inputs may be written from different threads at once.
  Written Write(size_t input, const void* data, size_t bytes, std::chrono::milliseconds patience);
  // Ends input `input`: the program reads to its end. Not while another thread writes it.
  void CloseInput(size_t input);

  // Whether the program has not ended yet.
  bool Running();
  // The processor time the program has used, its threads together, or nothing where the
  // system does not tell: whether a program that has not ended is still at work.
  std::optional<std::chrono::nanoseconds> ProcessorTime();
  // Waits up to `limit` for the program to end: its exit status, -1 when a signal ended it,
  // or nothing while it still runs.
  std::optional<int> WaitFor(std::chrono::milliseconds limit);
  // Waits as long as it takes.
  int Wait();
  // Ends the program and whatever it started, at once, without waiting; from any thread, at
  // any time (once the program has been waited for, it does nothing).
  void Kill();

  // Whether the program has said anything on its error stream, and all it said.
  bool HasErrorOutput() const;
  std::string ErrorOutput() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// For an end by signal, from any thread: ends at once every program started here and not yet
// waited for, with whatever it started. Takes no lock, allocates nothing, never waits.
void EndChildProcesses();

}  // namespace wxowl
