<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="commonTemplates.xsl"/>
  <xsl:include href="texts.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <!-- The user objects (push-pins) file: one row per pushpin, in file order. -->
  <xsl:template match="/pushpins">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="$t-pushpins"/>
      <xsl:with-param name="content">
        <xsl:choose>
          <xsl:when test="pushpin">
            <table>
              <xsl:call-template name="table-attributes"/>
              <tr>
                <xsl:call-template name="th"><xsl:with-param name="text" select="$t-category"/></xsl:call-template>
                <xsl:call-template name="th"><xsl:with-param name="text" select="$t-pushpin-name"/></xsl:call-template>
                <xsl:call-template name="th"><xsl:with-param name="text" select="$t-comment"/></xsl:call-template>
                <xsl:call-template name="th"><xsl:with-param name="text" select="$t-latitude"/></xsl:call-template>
                <xsl:call-template name="th"><xsl:with-param name="text" select="$t-longitude"/></xsl:call-template>
              </tr>
              <xsl:for-each select="pushpin">
                <tr>
                  <xsl:call-template name="stripe"/>
                  <xsl:call-template name="td"><xsl:with-param name="value" select="category"/></xsl:call-template>
                  <xsl:call-template name="td"><xsl:with-param name="value" select="text"/></xsl:call-template>
                  <xsl:call-template name="td"><xsl:with-param name="value" select="comment"/></xsl:call-template>
                  <xsl:call-template name="td"><xsl:with-param name="value" select="lat"/></xsl:call-template>
                  <xsl:call-template name="td"><xsl:with-param name="value" select="lon"/></xsl:call-template>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise>
            <p><xsl:value-of select="$t-no-pushpins"/></p>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
