#pragma once

// The members of the Vulkan feature and limit structures that scripts see,
// each list in the standard's order, for X-macros: X(member) or, for the
// arrays, X(member, length). The counts are checked against the Vulkan
// headers where the lists are used.

// VkPhysicalDeviceFeatures.
#define TESK_VK_CORE_FEATURES(X) \
    X(robustBufferAccess) \
    X(fullDrawIndexUint32) \
    X(imageCubeArray) \
    X(independentBlend) \
    X(geometryShader) \
    X(tessellationShader) \
    X(sampleRateShading) \
    X(dualSrcBlend) \
    X(logicOp) \
    X(multiDrawIndirect) \
    X(drawIndirectFirstInstance) \
    X(depthClamp) \
    X(depthBiasClamp) \
    X(fillModeNonSolid) \
    X(depthBounds) \
    X(wideLines) \
    X(largePoints) \
    X(alphaToOne) \
    X(multiViewport) \
    X(samplerAnisotropy) \
    X(textureCompressionETC2) \
    X(textureCompressionASTC_LDR) \
    X(textureCompressionBC) \
    X(occlusionQueryPrecise) \
    X(pipelineStatisticsQuery) \
    X(vertexPipelineStoresAndAtomics) \
    X(fragmentStoresAndAtomics) \
    X(shaderTessellationAndGeometryPointSize) \
    X(shaderImageGatherExtended) \
    X(shaderStorageImageExtendedFormats) \
    X(shaderStorageImageMultisample) \
    X(shaderStorageImageReadWithoutFormat) \
    X(shaderStorageImageWriteWithoutFormat) \
    X(shaderUniformBufferArrayDynamicIndexing) \
    X(shaderSampledImageArrayDynamicIndexing) \
    X(shaderStorageBufferArrayDynamicIndexing) \
    X(shaderStorageImageArrayDynamicIndexing) \
    X(shaderClipDistance) \
    X(shaderCullDistance) \
    X(shaderFloat64) \
    X(shaderInt64) \
    X(shaderInt16) \
    X(shaderResourceResidency) \
    X(shaderResourceMinLod) \
    X(sparseBinding) \
    X(sparseResidencyBuffer) \
    X(sparseResidencyImage2D) \
    X(sparseResidencyImage3D) \
    X(sparseResidency2Samples) \
    X(sparseResidency4Samples) \
    X(sparseResidency8Samples) \
    X(sparseResidency16Samples) \
    X(sparseResidencyAliased) \
    X(variableMultisampleRate) \
    X(inheritedQueries)

// VkPhysicalDeviceVulkan11Features.
#define TESK_VK_VULKAN11_FEATURES(X) \
    X(storageBuffer16BitAccess) \
    X(uniformAndStorageBuffer16BitAccess) \
    X(storagePushConstant16) \
    X(storageInputOutput16) \
    X(multiview) \
    X(multiviewGeometryShader) \
    X(multiviewTessellationShader) \
    X(variablePointersStorageBuffer) \
    X(variablePointers) \
    X(protectedMemory) \
    X(samplerYcbcrConversion) \
    X(shaderDrawParameters)

// VkPhysicalDeviceVulkan12Features.
#define TESK_VK_VULKAN12_FEATURES(X) \
    X(samplerMirrorClampToEdge) \
    X(drawIndirectCount) \
    X(storageBuffer8BitAccess) \
    X(uniformAndStorageBuffer8BitAccess) \
    X(storagePushConstant8) \
    X(shaderBufferInt64Atomics) \
    X(shaderSharedInt64Atomics) \
    X(shaderFloat16) \
    X(shaderInt8) \
    X(descriptorIndexing) \
    X(shaderInputAttachmentArrayDynamicIndexing) \
    X(shaderUniformTexelBufferArrayDynamicIndexing) \
    X(shaderStorageTexelBufferArrayDynamicIndexing) \
    X(shaderUniformBufferArrayNonUniformIndexing) \
    X(shaderSampledImageArrayNonUniformIndexing) \
    X(shaderStorageBufferArrayNonUniformIndexing) \
    X(shaderStorageImageArrayNonUniformIndexing) \
    X(shaderInputAttachmentArrayNonUniformIndexing) \
    X(shaderUniformTexelBufferArrayNonUniformIndexing) \
    X(shaderStorageTexelBufferArrayNonUniformIndexing) \
    X(descriptorBindingUniformBufferUpdateAfterBind) \
    X(descriptorBindingSampledImageUpdateAfterBind) \
    X(descriptorBindingStorageImageUpdateAfterBind) \
    X(descriptorBindingStorageBufferUpdateAfterBind) \
    X(descriptorBindingUniformTexelBufferUpdateAfterBind) \
    X(descriptorBindingStorageTexelBufferUpdateAfterBind) \
    X(descriptorBindingUpdateUnusedWhilePending) \
    X(descriptorBindingPartiallyBound) \
    X(descriptorBindingVariableDescriptorCount) \
    X(runtimeDescriptorArray) \
    X(samplerFilterMinmax) \
    X(scalarBlockLayout) \
    X(imagelessFramebuffer) \
    X(uniformBufferStandardLayout) \
    X(shaderSubgroupExtendedTypes) \
    X(separateDepthStencilLayouts) \
    X(hostQueryReset) \
    X(timelineSemaphore) \
    X(bufferDeviceAddress) \
    X(bufferDeviceAddressCaptureReplay) \
    X(bufferDeviceAddressMultiDevice) \
    X(vulkanMemoryModel) \
    X(vulkanMemoryModelDeviceScope) \
    X(vulkanMemoryModelAvailabilityVisibilityChains) \
    X(shaderOutputViewportIndex) \
    X(shaderOutputLayer) \
    X(subgroupBroadcastDynamicId)

// VkPhysicalDeviceVulkan13Features.
#define TESK_VK_VULKAN13_FEATURES(X) \
    X(robustImageAccess) \
    X(inlineUniformBlock) \
    X(descriptorBindingInlineUniformBlockUpdateAfterBind) \
    X(pipelineCreationCacheControl) \
    X(privateData) \
    X(shaderDemoteToHelperInvocation) \
    X(shaderTerminateInvocation) \
    X(subgroupSizeControl) \
    X(computeFullSubgroups) \
    X(synchronization2) \
    X(textureCompressionASTC_HDR) \
    X(shaderZeroInitializeWorkgroupMemory) \
    X(dynamicRendering) \
    X(shaderIntegerDotProduct) \
    X(maintenance4)

// VkPhysicalDeviceLimits: the single 32-bit integers and floats.
#define TESK_VK_LIMIT_NUMBERS(X) \
    X(maxImageDimension1D) \
    X(maxImageDimension2D) \
    X(maxImageDimension3D) \
    X(maxImageDimensionCube) \
    X(maxImageArrayLayers) \
    X(maxTexelBufferElements) \
    X(maxUniformBufferRange) \
    X(maxStorageBufferRange) \
    X(maxPushConstantsSize) \
    X(maxMemoryAllocationCount) \
    X(maxSamplerAllocationCount) \
    X(maxBoundDescriptorSets) \
    X(maxPerStageDescriptorSamplers) \
    X(maxPerStageDescriptorUniformBuffers) \
    X(maxPerStageDescriptorStorageBuffers) \
    X(maxPerStageDescriptorSampledImages) \
    X(maxPerStageDescriptorStorageImages) \
    X(maxPerStageDescriptorInputAttachments) \
    X(maxPerStageResources) \
    X(maxDescriptorSetSamplers) \
    X(maxDescriptorSetUniformBuffers) \
    X(maxDescriptorSetUniformBuffersDynamic) \
    X(maxDescriptorSetStorageBuffers) \
    X(maxDescriptorSetStorageBuffersDynamic) \
    X(maxDescriptorSetSampledImages) \
    X(maxDescriptorSetStorageImages) \
    X(maxDescriptorSetInputAttachments) \
    X(maxVertexInputAttributes) \
    X(maxVertexInputBindings) \
    X(maxVertexInputAttributeOffset) \
    X(maxVertexInputBindingStride) \
    X(maxVertexOutputComponents) \
    X(maxTessellationGenerationLevel) \
    X(maxTessellationPatchSize) \
    X(maxTessellationControlPerVertexInputComponents) \
    X(maxTessellationControlPerVertexOutputComponents) \
    X(maxTessellationControlPerPatchOutputComponents) \
    X(maxTessellationControlTotalOutputComponents) \
    X(maxTessellationEvaluationInputComponents) \
    X(maxTessellationEvaluationOutputComponents) \
    X(maxGeometryShaderInvocations) \
    X(maxGeometryInputComponents) \
    X(maxGeometryOutputComponents) \
    X(maxGeometryOutputVertices) \
    X(maxGeometryTotalOutputComponents) \
    X(maxFragmentInputComponents) \
    X(maxFragmentOutputAttachments) \
    X(maxFragmentDualSrcAttachments) \
    X(maxFragmentCombinedOutputResources) \
    X(maxComputeSharedMemorySize) \
    X(maxComputeWorkGroupInvocations) \
    X(subPixelPrecisionBits) \
    X(subTexelPrecisionBits) \
    X(mipmapPrecisionBits) \
    X(maxDrawIndexedIndexValue) \
    X(maxDrawIndirectCount) \
    X(maxSamplerLodBias) \
    X(maxSamplerAnisotropy) \
    X(maxViewports) \
    X(viewportSubPixelBits) \
    X(minTexelOffset) \
    X(maxTexelOffset) \
    X(minTexelGatherOffset) \
    X(maxTexelGatherOffset) \
    X(minInterpolationOffset) \
    X(maxInterpolationOffset) \
    X(subPixelInterpolationOffsetBits) \
    X(maxFramebufferWidth) \
    X(maxFramebufferHeight) \
    X(maxFramebufferLayers) \
    X(framebufferColorSampleCounts) \
    X(framebufferDepthSampleCounts) \
    X(framebufferStencilSampleCounts) \
    X(framebufferNoAttachmentsSampleCounts) \
    X(maxColorAttachments) \
    X(sampledImageColorSampleCounts) \
    X(sampledImageIntegerSampleCounts) \
    X(sampledImageDepthSampleCounts) \
    X(sampledImageStencilSampleCounts) \
    X(storageImageSampleCounts) \
    X(maxSampleMaskWords) \
    X(timestampPeriod) \
    X(maxClipDistances) \
    X(maxCullDistances) \
    X(maxCombinedClipAndCullDistances) \
    X(discreteQueuePriorities) \
    X(pointSizeGranularity) \
    X(lineWidthGranularity)

// VkPhysicalDeviceLimits: the 64-bit sizes.
#define TESK_VK_LIMIT_SIZES(X) \
    X(bufferImageGranularity) \
    X(sparseAddressSpaceSize) \
    X(minMemoryMapAlignment) \
    X(minTexelBufferOffsetAlignment) \
    X(minUniformBufferOffsetAlignment) \
    X(minStorageBufferOffsetAlignment) \
    X(optimalBufferCopyOffsetAlignment) \
    X(optimalBufferCopyRowPitchAlignment) \
    X(nonCoherentAtomSize)

// VkPhysicalDeviceLimits: the arrays.
#define TESK_VK_LIMIT_ARRAYS(X) \
    X(maxComputeWorkGroupCount, 3) \
    X(maxComputeWorkGroupSize, 3) \
    X(maxViewportDimensions, 2) \
    X(viewportBoundsRange, 2) \
    X(pointSizeRange, 2) \
    X(lineWidthRange, 2)

// VkPhysicalDeviceLimits: the VkBool32 members.
#define TESK_VK_LIMIT_FLAGS(X) \
    X(timestampComputeAndGraphics) \
    X(strictLines) \
    X(standardSampleLocations)
