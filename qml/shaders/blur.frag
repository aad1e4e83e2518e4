#version 440
// A blurred picture in one pass: the picture is decoded at a few texels per
// blur width, and a 5x5 Gaussian over those texels (filtered bilinearly)
// smooths what the enlargement leaves. No offscreen layers.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 crop;    // xy: where the shown part starts in the texture, zw: its size
    vec2 texel;   // one texel of the source, in texture coordinates
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    // exp(-x^2 / 2) at x = 0, 1, 2, normalised over five taps.
    const float w[3] = float[3](0.4026, 0.2442, 0.0545);
    vec2 uv = crop.xy + qt_TexCoord0 * crop.zw;
    vec4 sum = vec4(0.0);
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j)
            sum += texture(source, uv + vec2(float(i), float(j)) * texel) * (w[abs(i)] * w[abs(j)]);
    }
    fragColor = sum * qt_Opacity;
}
