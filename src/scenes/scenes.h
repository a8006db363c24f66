#pragma once
namespace jade { class Engine; void RegisterScenes(Engine& engine); const char* FirstScene(); }
