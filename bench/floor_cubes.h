#pragma once
// The floor the frame benchmarks are held against: what a plain GLES 3.0 program
// costs drawing 1,000 lit, turning cubes into the same window, one instanced draw
// with a minimal lit shader and nothing else. Frames from the game's renderer are reported as
// multiples of it, measured in the same run on the same cores.
#include <GLES3/gl3.h>

#include <array>
#include <vector>

namespace sky::bench {

class FloorCubes {
public:
    FloorCubes() {
        static const char* vs = R"(#version 300 es
layout(location = 0) in vec3 p;
layout(location = 1) in vec3 n;
layout(location = 2) in vec3 o;
uniform mat4 vp;
uniform float t;
out vec3 vn;
void main() {
    float a = t + o.x * 3.1 + o.y * 1.7;
    mat3 r = mat3(cos(a), sin(a), 0.0, -sin(a), cos(a), 0.0, 0.0, 0.0, 1.0);
    vn = r * n;
    gl_Position = vp * vec4(r * p * 0.12 + o, 1.0);
})";
        static const char* fs = R"(#version 300 es
precision mediump float;
in vec3 vn;
out vec4 c;
void main() {
    vec3 l = normalize(vec3(0.3, 0.5, 0.8));
    float d = max(dot(normalize(vn), l), 0.0);
    c = vec4(vec3(0.2, 0.5, 0.9) * (0.2 + 0.8 * d), 1.0);
})";
        prog_ = glCreateProgram();
        for (auto [type, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &src, nullptr);
            glCompileShader(s);
            glAttachShader(prog_, s);
            glDeleteShader(s);
        }
        glLinkProgram(prog_);
        // A unit cube's 36 corners with their face normals.
        std::vector<float> v;
        for (int f = 0; f < 6; ++f) {
            const int axis = f / 2, u = (axis + 1) % 3, w = (axis + 2) % 3;
            const float side = f % 2 ? 1.f : -1.f;
            const float q[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int i : {0, 1, 2, 0, 2, 3}) {
                float pos[3], nrm[3] = {0, 0, 0};
                pos[axis] = side;
                pos[u] = q[i][0];
                pos[w] = q[i][1];
                nrm[axis] = side;
                v.insert(v.end(), {pos[0], pos[1], pos[2], nrm[0], nrm[1], nrm[2]});
            }
        }
        // A grid of 25 x 40 cubes filling the window.
        std::vector<float> at;
        for (int i = 0; i < 1000; ++i) at.insert(at.end(), {(i % 25) * 0.8f - 9.6f, ((i / 25) % 40) * 0.8f - 15.6f, -(i / 1000.f)});
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(2, bufs_.data());
        glBindBuffer(GL_ARRAY_BUFFER, bufs_[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        glBindBuffer(GL_ARRAY_BUFFER, bufs_[1]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(at.size() * sizeof(float)), at.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glVertexAttribDivisor(2, 1);
        glBindVertexArray(0);
    }
    ~FloorCubes() {
        glDeleteProgram(prog_);
        glDeleteBuffers(2, bufs_.data());
        glDeleteVertexArrays(1, &vao_);
    }
    FloorCubes(const FloorCubes&) = delete;
    FloorCubes& operator=(const FloorCubes&) = delete;

    // One frame into the default framebuffer of `width` x `height`, at time `t`.
    void draw(int width, int height, float t) const {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.05f, 0.05f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glUseProgram(prog_);
        // A flat projection of the 21 x 34 unit grid onto the window.
        const float vp[16] = {1 / 10.5f, 0, 0, 0, 0, 1 / 17.f, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(prog_, "vp"), 1, GL_FALSE, vp);
        glUniform1f(glGetUniformLocation(prog_, "t"), t);
        glBindVertexArray(vao_);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 36, 1000);
        glBindVertexArray(0);
        glUseProgram(0);
        glDisable(GL_DEPTH_TEST);
    }

private:
    GLuint prog_ = 0, vao_ = 0;
    std::array<GLuint, 2> bufs_{};
};

}  // namespace sky::bench
