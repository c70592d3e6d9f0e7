// One service call as the hosts see it: which call, and up to three named fields in program order.
// The capture host writes these as its trace; the console hosts follow the console output.
#pragma once

#include <cstdint>
#include <string_view>

#include "vga/vga_adapter.h"

namespace wxowl {

// Every service call the hosts hear of, and the Ctrl-Break that ends a run.
enum class EventOp : uint8_t {
  FirstArgument,
  SetVideoMode,
  SetDacEntry,
  SetCursorShape,
  DelayMs,
  KeyAvailable,
  ReadKeyCode,
  SpeakerOn,
  SpeakerOff,
  SeedRandom,
  RandomBelow,
  PutText,
  EndLine,
  PutNumber,
  ClearConsole,
  MoveCursor,
  CreateFile,
  AppendText,
  CloseFile,
  DeleteFile,
  DriveTotalBytes,
  DriveFreeBytes,
  ExitProgram,
  Break,
};

struct EventField {
  enum class Kind : uint8_t { Int, Text, Bool, Rgb };
  std::string_view Name;
  Kind Type = Kind::Int;
  int64_t Int = 0;
  std::string_view Text;
  Rgb6 Colour;
};

struct ServiceEvent {
  EventOp Op;
  int FieldCount = 0;
  EventField Fields[3];

  explicit ServiceEvent(EventOp op) : Op(op) {}
  ServiceEvent& Int(std::string_view name, int64_t v) { return Add({name, EventField::Kind::Int, v, {}, {}}); }
  ServiceEvent& Text(std::string_view name, std::string_view v) { return Add({name, EventField::Kind::Text, 0, v, {}}); }
  ServiceEvent& Bool(std::string_view name, bool v) { return Add({name, EventField::Kind::Bool, v, {}, {}}); }
  ServiceEvent& Colour(std::string_view name, Rgb6 v) { return Add({name, EventField::Kind::Rgb, 0, {}, v}); }
  const EventField* Find(std::string_view name) const {
    for (int i = 0; i < FieldCount; ++i)
      if (name == Fields[i].Name) return &Fields[i];
    return nullptr;
  }

 private:
  ServiceEvent& Add(const EventField& f) {
    if (FieldCount < 3) Fields[FieldCount++] = f;
    return *this;
  }
};

}  // namespace wxowl
