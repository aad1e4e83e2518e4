#version 440
// A picture cut to a circle with a soft rim: one pass, no offscreen layers.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 crop;   // xy: where the shown part starts in the texture, zw: its size
    float rim;   // the width of the soft edge, as a fraction of the item
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    float d = length(qt_TexCoord0 - vec2(0.5));
    float inside = 1.0 - smoothstep(0.5 - rim, 0.5, d);
    fragColor = texture(source, crop.xy + qt_TexCoord0 * crop.zw) * (inside * qt_Opacity);
}
